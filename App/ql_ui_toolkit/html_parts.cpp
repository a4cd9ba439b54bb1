/*
 * Cuts a long HTML page into parts and limits what a part may ask of the rich-text reader.
 * splitHtmlPage scans the page once, keeping a stack of open elements and the style sheets seen,
 * and stores for each part its position and the markup to put in front. htmlOfPart joins that
 * markup with the page text and sends both through boundedHtml, a second scanner. Both scanners
 * share the tag and stack helpers, so a change there affects cuts and depth limits alike.
 */
#include "ql_ui_toolkit/html_parts.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {

// Style sheets copied in front of later parts, at most this long together.
constexpr qsizetype kMaxCarriedStyles = 16 * 1024;
// Open elements reopened in front of a part, at most this deep; a longer tag is reopened by its name alone.
constexpr qsizetype kMaxOpenElements = 64;
constexpr qsizetype kMaxReopenedTag = 512;

// `start` and `length` locate the opening tag in the page, so openingOfPart can copy it with its
// attributes. boundedHtml needs just the name and the depth of the stack, and stores a length of
// 0.
struct OpenHtmlElement {
    QString name; // lower case
    qsizetype start = 0;
    qsizetype length = 0;
};

bool isOneOfNames(const QString& name, std::initializer_list<QStringView> names)
{
    return std::any_of(names.begin(), names.end(), [&name](QStringView candidate) { return name == candidate; });
}

// A void element has no closing tag. On the stack it would stay until an outer element closed, and
// would meanwhile be reopened in front of parts and counted toward the depth.
bool isVoidElement(const QString& name)
{
    return isOneOfNames(name, {u"area", u"base", u"basefont", u"br", u"col", u"embed", u"frame", u"hr", u"img", u"input",
                               u"keygen", u"link", u"meta", u"param", u"source", u"track", u"wbr"});
}

// Elements whose content is text, not markup.
bool isRawTextElement(const QString& name)
{
    return isOneOfNames(name, {u"script", u"style", u"title", u"textarea", u"xmp"});
}

bool isBlockElement(const QString& name)
{
    return isOneOfNames(name, {u"address", u"article",  u"aside",  u"blockquote", u"center", u"dd", u"div",  u"dl",
                               u"dt",      u"fieldset", u"figure", u"footer",     u"form",   u"h1", u"h2",   u"h3",
                               u"h4",      u"h5",       u"h6",     u"header",     u"hr",     u"li", u"main", u"nav",
                               u"ol",      u"p",        u"pre",    u"section",    u"table",  u"ul"});
}

// Elements a cut would visibly split (a table or list in two, numbering restarted, a link in two).
bool keepsPartTogether(const QString& name)
{
    return isOneOfNames(name, {u"a", u"caption", u"colgroup", u"dl", u"ol", u"pre", u"select", u"table", u"tbody", u"td",
                               u"tfoot", u"th", u"thead", u"tr", u"ul"});
}

bool isTagNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

QString tagNameAt(QStringView page, qsizetype from)
{
    qsizetype end = from;
    while (end < page.size() && isTagNameChar(page[end]))
        ++end;
    return page.mid(from, end - from).toString().toLower();
}

// The index of the ">" that ends the tag whose name starts at `from` (quoted attribute values honoured), or -1.
qsizetype tagEndAt(QStringView page, qsizetype from)
{
    // A quote counts only when the last character other than a blank was "=", so a stray
    // apostrophe in a tag cannot hide its end. In title="a > b" the ">" between the quotes is
    // skipped. A quoted value that never closes gives -1.
    QChar quote;
    QChar previous;
    for (qsizetype i = from; i < page.size(); ++i) {
        const QChar c = page[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if ((c == u'"' || c == u'\'') && previous == u'=')
            quote = c;
        else if (c == u'>')
            return i;
        if (!c.isSpace())
            previous = c;
    }
    return -1;
}

// Pops the elements an opening `name` closes by itself (a paragraph before a block, the item before an item).
void closeImpliedElements(std::vector<OpenHtmlElement>& open, const QString& name)
{
    if (isBlockElement(name) && !open.empty() && open.back().name == u"p"_s)
        open.pop_back();
    // Walks from the innermost element outward and drops the target with all that is open inside
    // it. The stops are tested first, so an inner list leaves the outer item alone: with ul, li, b
    // open a new li leaves ul, while with ul, li, ul open nothing is popped.
    const auto popTo = [&open](std::initializer_list<QStringView> targets, std::initializer_list<QStringView> stops) {
        for (auto i = qsizetype(open.size()) - 1; i >= 0; --i) {
            if (isOneOfNames(open[size_t(i)].name, stops))
                return;
            if (isOneOfNames(open[size_t(i)].name, targets)) {
                open.resize(size_t(i));
                return;
            }
        }
    };
    if (name == u"li"_s)
        popTo({u"li"}, {u"ul", u"ol", u"table"});
    else if (name == u"dt"_s || name == u"dd"_s)
        popTo({u"dt", u"dd"}, {u"dl", u"table"});
    else if (name == u"tr"_s)
        popTo({u"tr"}, {u"table", u"thead", u"tbody", u"tfoot"});
    else if (name == u"td"_s || name == u"th"_s)
        popTo({u"td", u"th"}, {u"tr", u"table"});
    else if (name == u"thead"_s || name == u"tbody"_s || name == u"tfoot"_s)
        popTo({u"thead", u"tbody", u"tfoot"}, {u"table"});
    else if (name == u"option"_s)
        popTo({u"option"}, {u"select"});
}

// Drops the innermost element of that name together with whatever is still open inside it: with
// div, b, i open, closing div empties the stack. A closing tag that matches nothing leaves the
// stack as it was.
void closeOpenElement(std::vector<OpenHtmlElement>& open, const QString& name)
{
    for (auto i = qsizetype(open.size()) - 1; i >= 0; --i) {
        if (open[size_t(i)].name == name) {
            open.resize(size_t(i));
            return;
        }
    }
}

QString openingOfPart(QStringView page, const std::vector<OpenHtmlElement>& open, const QString& styles)
{
    QString opening = styles;
    for (const OpenHtmlElement& element : open) {
        if (element.length <= kMaxReopenedTag)
            opening += page.mid(element.start, element.length);
        else
            opening += u'<' + element.name + u'>';
    }
    return opening;
}

// Where to cut a run of text that starts at `from` and would make the part longer than `limit`: at its first
// blank at or after `preferred`, else (one long word) at `preferred`, never inside a character reference or a
// surrogate pair.
qsizetype textCutAt(QStringView page, qsizetype from, qsizetype preferred, qsizetype limit)
{
    // With `from` 0, `preferred` 100 and `limit` 400, a first blank at 130 gives a cut at 130, and
    // the blank starts the next part. With no blank before 400 the cut is put at 100 and adjusted
    // below.
    const qsizetype begin = std::max(from, preferred);
    for (qsizetype i = begin; i < limit; ++i) {
        if (page[i].isSpace())
            return i;
    }
    qsizetype at = std::max(std::min(std::max(preferred, from), limit), from + 1);
    // Looks back at most 40 characters for an "&" whose reference would be split, and cuts in
    // front of it. A ";" or a blank met first means that no reference is open here.
    for (qsizetype i = at - 1; i >= std::max(from, at - 40); --i) {
        if (page[i] == u';' || page[i].isSpace())
            break;
        if (page[i] == u'&') {
            at = i;
            break;
        }
    }
    // A low surrogate at the cut belongs to the character before it, so the cut moves back one and
    // the pair goes whole into the next part.
    if (at > from && at < page.size() && page[at].isLowSurrogate())
        --at;
    return at > from ? at : from + 1;
}

} // namespace

// The parts follow one another without gap or overlap, so their page texts joined give the page
// again; an empty page gives one empty part. A `partChars` below 1 counts as 1, which keeps both
// limits positive.
QList<HtmlPart> splitHtmlPage(QStringView page, qsizetype partChars)
{
    const qsizetype size = page.size();
    const qsizetype wanted = std::max<qsizetype>(partChars, 1);
    const qsizetype hard = wanted * kHtmlPartHardFactor;
    QList<HtmlPart> parts;
    std::vector<OpenHtmlElement> open;
    QString styles;
    HtmlPart current;
    // The opening is built from the stack and sheets at the moment of the call, so the order of a
    // cut and a stack change decides which elements are reopened.
    const auto cut = [&](qsizetype at) {
        current.length = at - current.start;
        parts.append(current);
        current = HtmlPart {at, 0, openingOfPart(page, open, styles)};
    };

    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype lt = page.indexOf(u'<', pos);
        const qsizetype textEnd = lt < 0 ? size : lt;
        // With 100 wanted, 400 hard and a page of 1000 characters without a blank or tag, cuts
        // fall at 100, 200 and so on to 600, where the 400 left no longer exceed the hard limit.
        while (textEnd - current.start > hard) {
            // After a long tag the text itself starts a part; otherwise the text is cut at a blank.
            const qsizetype at =
                pos - current.start >= wanted ? pos : textCutAt(page, pos, current.start + wanted, current.start + hard);
            if (at <= current.start || at >= textEnd)
                break;
            cut(at);
            pos = at;
        }
        if (lt < 0 || lt + 1 >= size)
            break;
        const QChar next = page[lt + 1];
        if (page.mid(lt, 4) == u"<!--") {
            const qsizetype close = page.indexOf(u"-->", lt + 4);
            pos = close < 0 ? size : close + 3;
            continue;
        }
        if (next == u'!' || next == u'?' || (next == u'/' && (lt + 2 >= size || !page[lt + 2].isLetter()))) {
            const qsizetype end = tagEndAt(page, lt + 1);
            pos = end < 0 ? size : end + 1;
            continue;
        }
        if (next == u'/') {
            const QString name = tagNameAt(page, lt + 2);
            const qsizetype end = tagEndAt(page, lt + 2);
            // The cut comes before the element leaves the stack: the next part begins with this
            // closing tag and needs the element reopened for it to close.
            if (lt - current.start >= hard)
                cut(lt);
            closeOpenElement(open, name);
            pos = end < 0 ? size : end + 1;
            continue;
        }
        if (!next.isLetter()) {
            pos = lt + 1;
            continue;
        }
        const QString name = tagNameAt(page, lt + 1);
        const qsizetype end = tagEndAt(page, lt + 1);
        if (end < 0)
            break;
        // Runs before the cut, unlike at a closing tag, so that a paragraph or item this tag ends
        // is not reopened in the next part.
        closeImpliedElements(open, name);
        const qsizetype length = lt - current.start;
        // With 100 wanted and 400 hard: at 150 characters a div outside tables, lists and links
        // starts a new part, and a span does not; from 200 a span does too; inside a table the
        // part grows until 400.
        if (length >= wanted) {
            const bool together = std::any_of(open.cbegin(), open.cend(),
                                              [](const OpenHtmlElement& element) { return keepsPartTogether(element.name); });
            if (length >= hard || (!together && (isBlockElement(name) || length >= 2 * wanted)))
                cut(lt);
        }
        pos = end + 1;
        if (isRawTextElement(name)) {
            // Searches for the closing tag directly, because a "<" in a script or sheet does not
            // start a tag. Without a closing tag the content runs to the end of the page.
            const qsizetype close = page.indexOf(u"</"_s + name, pos, Qt::CaseInsensitive);
            const qsizetype closeEnd = close < 0 ? -1 : page.indexOf(u'>', close);
            pos = closeEnd < 0 ? size : closeEnd + 1;
            // The sheet is kept with its tags for parts cut later; the cut above came first, so
            // the part holding the sheet does not get it twice. One that would push the total past
            // the limit is left out whole.
            if (name == u"style"_s && styles.size() + (pos - lt) <= kMaxCarriedStyles)
                styles += page.mid(lt, pos - lt);
            continue;
        }
        const bool selfClosed = page[end - 1] == u'/';
        if (!isVoidElement(name) && !selfClosed && qsizetype(open.size()) < kMaxOpenElements)
            open.push_back({name, lt, end + 1 - lt});
    }
    current.length = size - current.start;
    if (current.length > 0 || parts.isEmpty())
        parts.append(current);
    return parts;
}

namespace {

// How many pixels one unit stands for (font-relative units at a 16 pixel font); 0 for a unit not known.
double pixelsPerUnit(QStringView unit)
{
    // A bare number counts as pixels, hence the empty name. The absolute units follow from 96
    // pixels to the inch: 10cm is 10 * 96 / 2.54, about 378 pixels.
    static const std::pair<QStringView, double> units[] = {
        {u"", 1},           {u"px", 1},         {u"pt", 4.0 / 3}, {u"pc", 16},  {u"in", 96}, {u"cm", 96 / 2.54},
        {u"mm", 96 / 25.4}, {u"q", 96 / 101.6}, {u"em", 16},      {u"rem", 16}, {u"ex", 8},  {u"ch", 8},
        {u"vw", 16},        {u"vh", 16},        {u"vmin", 16},    {u"vmax", 16}};
    for (const auto& [name, factor] : units) {
        if (unit.compare(name, Qt::CaseInsensitive) == 0)
            return factor;
    }
    return 0;
}

struct LengthBound {
    double pixels = 0;
    double percent = 0;
};

// The bound of the lengths a property takes, or none for a property whose numbers are no lengths.
std::optional<LengthBound> lengthBoundOf(QStringView property)
{
    const auto is = [property](QStringView name) { return property.compare(name, Qt::CaseInsensitive) == 0; };
    const auto startsWith = [property](QStringView name) { return property.startsWith(name, Qt::CaseInsensitive); };
    if (is(u"font-size"))
        return LengthBound {HtmlBounds::kFontSizePx, 400};
    if (is(u"font"))
        return LengthBound {HtmlBounds::kFontSizePx, 400};
    if (is(u"line-height"))
        return LengthBound {HtmlBounds::kLineHeightPx, HtmlBounds::kPercent};
    if (is(u"letter-spacing") || is(u"word-spacing") || is(u"border-spacing") || is(u"outline") || is(u"outline-width")
        || (startsWith(u"border") && !property.contains(u"radius"_s, Qt::CaseInsensitive)))
        return LengthBound {HtmlBounds::kSpacingPx, 100};
    if (startsWith(u"margin") || startsWith(u"padding") || is(u"text-indent") || is(u"-qt-block-indent") || is(u"-qt-list-indent")
        || property.contains(u"radius"_s, Qt::CaseInsensitive))
        return LengthBound {HtmlBounds::kBoxPx, 100};
    if (is(u"width") || is(u"height") || is(u"min-width") || is(u"min-height") || is(u"max-width") || is(u"max-height")
        || is(u"top") || is(u"left") || is(u"right") || is(u"bottom"))
        return LengthBound {HtmlBounds::kSizePx, HtmlBounds::kPercent};
    return std::nullopt;
}

bool isCssLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isCssDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Keeps the sign, so a margin of -9000px becomes -500px and not 500px.
QString formatBound(double value, bool negative, QStringView unit)
{
    return (negative ? u"-"_s : QString()) + QString::number(value, 'g', 6) + unit.toString();
}

// The value of a declaration with every length past `bound` made the bound. Numbers inside functions
// (colours), strings, identifiers and hex colours are left as they are.
QString boundedValue(QStringView value, const LengthBound& bound, bool* changed)
{
    // `copied` marks how far the value has been taken over into `out`; the text between
    // replacements is copied as it is. With a bound of 500 pixels, "10px 9000px" gives "10px
    // 500px".
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype size = value.size();
    while (i < size) {
        const QChar c = value[i];
        if (c == u'(') {
            const qsizetype close = value.indexOf(u')', i);
            i = close < 0 ? size : close + 1;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype close = value.indexOf(c, i + 1);
            i = close < 0 ? size : close + 1;
        } else if (c == u'#' || isCssLetter(c) || c == u'_') {
            ++i;
            while (i < size && (value[i].isLetterOrNumber() || value[i] == u'-' || value[i] == u'_'))
                ++i;
        } else if (isCssDigit(c) || c == u'.'
                   || ((c == u'-' || c == u'+') && i + 1 < size && (isCssDigit(value[i + 1]) || value[i + 1] == u'.'))) {
            const qsizetype start = i;
            if (c == u'-' || c == u'+')
                ++i;
            while (i < size && (isCssDigit(value[i]) || value[i] == u'.'))
                ++i;
            // An exponent needs a digit after the e, with or without a sign between: 1e5px is the
            // number 1e5 in px, while 2em is 2 in em.
            if (i + 1 < size && (value[i] == u'e' || value[i] == u'E')
                && (isCssDigit(value[i + 1])
                    || ((value[i + 1] == u'-' || value[i + 1] == u'+') && i + 2 < size && isCssDigit(value[i + 2])))) {
                i += 2;
                while (i < size && isCssDigit(value[i]))
                    ++i;
            }
            const qsizetype numberEnd = i;
            while (i < size && (isCssLetter(value[i]) || value[i] == u'%'))
                ++i;
            const QStringView unit = value.mid(numberEnd, i - numberEnd);
            bool ok = false;
            // Digits and dots are collected loosely above, so 1.2.3 gets this far and fails here.
            // A number that cannot be read is replaced by the bound when its unit is known or a
            // percent sign.
            const double number = value.mid(start, numberEnd - start).toDouble(&ok);
            const bool negative = value[start] == u'-';
            QString replacement;
            if (unit == u"%") {
                if (!ok || std::abs(number) > bound.percent)
                    replacement = formatBound(bound.percent, negative, u"%");
            } else if (const double factor = pixelsPerUnit(unit); factor > 0) {
                // 10em counts as 160 pixels, past the 144 of font-size, and becomes 144px. A
                // number whose unit has no factor does not get here and stays as it is.
                if (!ok || !std::isfinite(number) || std::abs(number) * factor > bound.pixels)
                    replacement = formatBound(bound.pixels, negative, u"px");
            }
            if (!replacement.isNull()) {
                out += value.mid(copied, start - copied);
                out += replacement;
                copied = i;
                *changed = true;
            }
        } else {
            ++i;
        }
    }
    if (copied == 0)
        return value.toString();
    out += value.mid(copied);
    return out;
}

// CSS declarations (a `style` attribute, or a style sheet: text ending at "{" is a selector) with their
// lengths bounded.
QString boundedCss(QStringView css, bool* changed)
{
    QString out;
    out.reserve(css.size());
    qsizetype pos = 0;
    while (pos < css.size()) {
        // A round takes the text up to the next ";", "{" or "}" and copies that character after
        // it. In "p{margin:9000px;color:red}" the rounds see p, a selector, then margin, which
        // becomes 500px, then color, which has no bound.
        qsizetype end = pos;
        while (end < css.size() && css[end] != u';' && css[end] != u'{' && css[end] != u'}')
            ++end;
        const QStringView segment = css.mid(pos, end - pos);
        const qsizetype colon = segment.indexOf(u':');
        const bool selector = end < css.size() && css[end] == u'{';
        std::optional<LengthBound> bound;
        if (!selector && colon > 0)
            bound = lengthBoundOf(segment.left(colon).trimmed());
        if (bound) {
            out += segment.left(colon + 1);
            out += boundedValue(segment.mid(colon + 1), *bound, changed);
        } else {
            out += segment;
        }
        if (end < css.size())
            out += css[end];
        pos = end + 1;
    }
    return out;
}

// A size attribute's value made the bound when past it (a number of pixels or a percentage).
std::optional<LengthBound> attributeBoundOf(const QString& tag, QStringView attribute)
{
    const auto is = [attribute](QStringView name) { return attribute.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(u"style"))
        return std::nullopt;
    if (is(u"width") || is(u"height"))
        return LengthBound {HtmlBounds::kSizePx, HtmlBounds::kPercent};
    if (is(u"cellpadding") || is(u"cellspacing") || is(u"border") || is(u"hspace") || is(u"vspace"))
        return LengthBound {HtmlBounds::kSpacingPx, 100};
    if (is(u"size") && tag == u"font"_s)
        return LengthBound {7, 100};
    return std::nullopt;
}

// The attributes of a tag (the text after its name, up to its ">") with style values and size attributes
// bounded; the text as it was when nothing changed.
QString boundedAttributes(const QString& tag, QStringView attributes, bool* changed)
{
    QString out;
    qsizetype copied = 0;
    qsizetype i = 0;
    const qsizetype size = attributes.size();
    while (i < size) {
        if (attributes[i].isSpace() || attributes[i] == u'/') {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < size && !attributes[i].isSpace() && attributes[i] != u'=' && attributes[i] != u'/')
            ++i;
        const QStringView name = attributes.mid(nameStart, i - nameStart);
        qsizetype j = i;
        while (j < size && attributes[j].isSpace())
            ++j;
        // An attribute without a value needs no bound; `i` already stands after its name, so the
        // loop moves on.
        if (j >= size || attributes[j] != u'=')
            continue;
        ++j;
        while (j < size && attributes[j].isSpace())
            ++j;
        qsizetype valueStart = j;
        qsizetype valueEnd = j;
        if (j < size && (attributes[j] == u'"' || attributes[j] == u'\'')) {
            // Only the text between the quotes is replaced; the quotes are copied from the source.
            // In width="9000" the 9000 becomes 4096px. A quote that never closes makes the value
            // run to the end of the tag.
            const qsizetype close = attributes.indexOf(attributes[j], j + 1);
            valueStart = j + 1;
            valueEnd = close < 0 ? size : close;
            i = close < 0 ? size : close + 1;
        } else {
            while (valueEnd < size && !attributes[valueEnd].isSpace())
                ++valueEnd;
            i = valueEnd;
        }
        const QStringView value = attributes.mid(valueStart, valueEnd - valueStart);
        bool valueChanged = false;
        QString bounded;
        if (name.compare(u"style", Qt::CaseInsensitive) == 0) {
            bounded = boundedCss(value, &valueChanged);
        } else if (const std::optional<LengthBound> bound = attributeBoundOf(tag, name)) {
            bounded = boundedValue(value, *bound, &valueChanged);
        }
        if (valueChanged) {
            out += attributes.mid(copied, valueStart - copied);
            out += bounded;
            copied = valueEnd;
            *changed = true;
        }
    }
    if (copied == 0)
        return attributes.toString();
    out += attributes.mid(copied);
    return out;
}

// Appends text with a break opportunity in every word longer than the bound; `word` counts the characters
// of the word running at the end of what was appended (it goes on across tags and character references).
void appendText(QString& out, QStringView text, qsizetype& word)
{
    qsizetype copied = 0;
    bool inReference = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            word = 0;
            inReference = false;
            continue;
        }
        if (c == u'&')
            inReference = true;
        else if (inReference && c == u';')
            inReference = false;
        ++word;
        // The first break comes after character 256 of a word, the next after 320, 384 and so on.
        // Where that position is inside a character reference or between the halves of a surrogate
        // pair, no break is added and the next multiple of 64 gets its turn.
        if (word >= HtmlBounds::kMaxWordChars && word % HtmlBounds::kWordSlice == 0 && !inReference && !c.isHighSurrogate()) {
            out += text.mid(copied, i + 1 - copied);
            out += QChar(0x200B);
            copied = i + 1;
        }
    }
    out += text.mid(copied);
}

} // namespace

// Takes the markup in much the same steps as splitHtmlPage but writes its result as it goes.
// `open` holds elements written and still open, `dropped` those left out, so that a closing tag is
// written or left out to match.
QString boundedHtml(QStringView html)
{
    QString out;
    out.reserve(html.size() + html.size() / 16);
    std::vector<OpenHtmlElement> open;
    std::vector<std::pair<QString, qsizetype>> dropped; // names of elements left out, with their count
    qsizetype word = 0;
    qsizetype pos = 0;
    const qsizetype size = html.size();
    while (pos < size) {
        const qsizetype lt = html.indexOf(u'<', pos);
        if (lt < 0 || lt + 1 >= size) {
            appendText(out, html.mid(pos), word);
            break;
        }
        appendText(out, html.mid(pos, lt - pos), word);
        const QChar next = html[lt + 1];
        if (html.mid(lt, 4) == u"<!--") {
            const qsizetype close = html.indexOf(u"-->", lt + 4);
            pos = close < 0 ? size : close + 3;
            out += html.mid(lt, pos - lt);
            continue;
        }
        if (next == u'!' || next == u'?' || (next == u'/' && (lt + 2 >= size || !html[lt + 2].isLetter()))) {
            const qsizetype end = tagEndAt(html, lt + 1);
            pos = end < 0 ? size : end + 1;
            out += html.mid(lt, pos - lt);
            continue;
        }
        if (!next.isLetter() && next != u'/') {
            out += u'<';
            pos = lt + 1;
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype nameStart = closing ? lt + 2 : lt + 1;
        const QString name = tagNameAt(html, nameStart);
        const qsizetype end = tagEndAt(html, nameStart);
        pos = end < 0 ? size : end + 1;
        if (name == u"link"_s)
            continue;
        if (closing) {
            // The innermost element of a name closes first: a left-out one, when there is one.
            const auto left =
                std::find_if(dropped.begin(), dropped.end(), [&name](const auto& entry) { return entry.first == name; });
            if (left != dropped.end() && left->second > 0) {
                --left->second;
                continue;
            }
            closeOpenElement(open, name);
            out += html.mid(lt, pos - lt);
            continue;
        }
        if (end < 0) {
            out += html.mid(lt);
            break;
        }
        // Raw text goes out without appendText, since a U+200B inside a script or sheet would
        // alter it. `pos` stops at the closing tag, which the next round writes like any other.
        if (isRawTextElement(name)) {
            const qsizetype close = html.indexOf(u"</"_s + name, pos, Qt::CaseInsensitive);
            const qsizetype contentEnd = close < 0 ? size : close;
            out += html.mid(lt, pos - lt);
            if (name == u"style"_s) {
                bool changed = false;
                out += boundedCss(html.mid(pos, contentEnd - pos), &changed);
            } else {
                out += html.mid(pos, contentEnd - pos);
            }
            pos = contentEnd;
            continue;
        }
        // Keeps the depth true where closing tags are omitted: a plain list of 100 items without
        // them stays at two levels, ul and li, rather than reaching the limit of 40.
        closeImpliedElements(open, name);
        const bool selfClosed = html[end - 1] == u'/';
        const bool container = !isVoidElement(name) && !selfClosed;
        // With 41 nested divs the 41st is left out and counted under its name. The first closing
        // div brings that count back to 0 and is left out too, and the other 40 close the divs
        // that were written.
        if (container && qsizetype(open.size()) >= HtmlBounds::kMaxDepth) {
            auto left = std::find_if(dropped.begin(), dropped.end(), [&name](const auto& entry) { return entry.first == name; });
            if (left == dropped.end())
                dropped.emplace_back(name, 1);
            else
                ++left->second;
            continue;
        }
        if (container)
            open.push_back({name, lt, 0});
        // The text between the name and ">" includes the slash of a self-closed tag, so just ">"
        // has to be added after changed attributes. Void elements such as img come here at any
        // depth, since the limit holds for containers alone.
        const qsizetype attributesStart = nameStart + name.size();
        bool changed = false;
        const QString attributes = boundedAttributes(name, html.mid(attributesStart, end - attributesStart), &changed);
        if (changed) {
            out += html.mid(lt, attributesStart - lt);
            out += attributes;
            out += u'>';
        } else {
            out += html.mid(lt, pos - lt);
        }
    }
    return out;
}

QString htmlOfPart(QStringView page, const HtmlPart& part)
{
    // Opening and text are joined before bounding, so that the reopened elements count toward the
    // depth and their closing tags in the text find them. `page` must be the text the part was cut
    // from, because the part holds positions in it.
    const QStringView text = page.mid(part.start, part.length);
    QString html;
    html.reserve(part.opening.size() + text.size());
    html += part.opening;
    html += text;
    return boundedHtml(html);
}

} // namespace ql::ui
