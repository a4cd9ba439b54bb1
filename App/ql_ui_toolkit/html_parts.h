#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace ql::ui {

/// The page text one part of a long HTML page holds at most, as a rule: a part is read and laid out in one
/// step on the UI thread, which this keeps to a few milliseconds.
inline constexpr qsizetype kHtmlPartChars = 16 * 1024;

/// A part may grow to this many times `kHtmlPartChars` before it is cut inside a table, list or link, and a
/// run of text without markup is cut this long.
inline constexpr qsizetype kHtmlPartHardFactor = 4;

/// One part of a page: the page text from `start`, `length` characters long, read after `opening` (the
/// style sheets seen before it and the elements still open where it starts, so it reads as it did in the
/// whole page).
struct HtmlPart {
    qsizetype start = 0;
    qsizetype length = 0;
    QString opening;
};

/// Cuts an HTML page into parts of about `partChars` characters that can be read and laid out one by one.
/// Cuts fall between elements, preferably outside tables, lists, preformatted text and links; text without
/// markup longer than the hard limit is cut at a blank. One pass over the page: linear in its length.
QList<HtmlPart> splitHtmlPage(QStringView page, qsizetype partChars = kHtmlPartChars);

/// What one part may hold when it reaches the rich-text reader, whose layout time grows with each of these
/// (a single `line-height` of ten million pixels kept it busy for good).
struct HtmlBounds {
    /// Elements open inside one another; deeper ones are left out (their content stays).
    static constexpr qsizetype kMaxDepth = 40;
    /// Characters of one word: a longer one gets a break opportunity (U+200B) after every `kWordSlice`.
    static constexpr qsizetype kMaxWordChars = 256;
    static constexpr qsizetype kWordSlice = 64;
    /// Lengths, in pixels (em counted as 16, pt as 4/3 and so on), and percentages.
    static constexpr double kFontSizePx = 144;
    static constexpr double kLineHeightPx = 400;
    static constexpr double kSpacingPx = 100; ///< letter-spacing, word-spacing, border widths
    static constexpr double kBoxPx = 500;     ///< margins, padding, text-indent
    static constexpr double kSizePx = 4096;   ///< widths and heights, also as attributes
    static constexpr double kPercent = 1000;
};

/// `html` with the bounds of `HtmlBounds` applied and every `<link>` tag left out: lengths past their bound (in
/// `style` attributes, `<style>` sheets and size attributes) become the bound, elements past the depth are
/// left out, and long words get break opportunities. One pass: linear in the length.
QString boundedHtml(QStringView html);

/// The HTML of one part, ready for the rich-text reader: its opening, then its text, bounded by
/// `boundedHtml`. (The reader takes `<link>` for an element holding what follows, and so hid the rest of the
/// page; a style sheet it names is never loaded anyway.)
QString htmlOfPart(QStringView page, const HtmlPart& part);

} // namespace ql::ui
