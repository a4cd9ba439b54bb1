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

/// The HTML of one part, ready for the rich-text reader: its opening, then its text with every `<link>`
/// tag left out. (The reader takes `<link>` for an element holding what follows, and so hid the rest of the
/// page; a style sheet it names is never loaded anyway.)
QString htmlOfPart(QStringView page, const HtmlPart& part);

} // namespace ql::ui
