#include "ql_ui_toolkit/html_parts.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {

// Style sheets copied in front of later parts, at most this long together.
constexpr qsizetype kMaxCarriedStyles = 16 * 1024;
// Open elements reopened in front of a part, at most this deep; a longer tag is reopened by its name alone.
constexpr qsizetype kMaxOpenElements = 64;
constexpr qsizetype kMaxReopenedTag = 512;

struct OpenHtmlElement {
    QString name; // lower case
    qsizetype start = 0;
    qsizetype length = 0;
};

bool isOneOfNames(const QString& name, std::initializer_list<QStringView> names)
{
    return std::any_of(names.begin(), names.end(), [&name](QStringView candidate) { return name == candidate; });
}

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
// blank at or after `preferred`, else at `limit`, never inside a character reference or a surrogate pair.
qsizetype textCutAt(QStringView page, qsizetype from, qsizetype preferred, qsizetype limit)
{
    const qsizetype begin = std::max(from, preferred);
    for (qsizetype i = begin; i < limit; ++i) {
        if (page[i].isSpace())
            return i;
    }
    qsizetype at = std::max(limit, from + 1);
    for (qsizetype i = at - 1; i >= std::max(from, at - 40); --i) {
        if (page[i] == u';' || page[i].isSpace())
            break;
        if (page[i] == u'&') {
            at = i;
            break;
        }
    }
    if (at > from && at < page.size() && page[at].isLowSurrogate())
        --at;
    return at > from ? at : from + 1;
}

} // namespace

QList<HtmlPart> splitHtmlPage(QStringView page, qsizetype partChars)
{
    const qsizetype size = page.size();
    const qsizetype wanted = std::max<qsizetype>(partChars, 1);
    const qsizetype hard = wanted * kHtmlPartHardFactor;
    QList<HtmlPart> parts;
    std::vector<OpenHtmlElement> open;
    QString styles;
    HtmlPart current;
    const auto cut = [&](qsizetype at) {
        current.length = at - current.start;
        parts.append(current);
        current = HtmlPart {at, 0, openingOfPart(page, open, styles)};
    };

    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype lt = page.indexOf(u'<', pos);
        const qsizetype textEnd = lt < 0 ? size : lt;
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
        closeImpliedElements(open, name);
        const qsizetype length = lt - current.start;
        if (length >= wanted) {
            const bool together = std::any_of(open.cbegin(), open.cend(),
                                              [](const OpenHtmlElement& element) { return keepsPartTogether(element.name); });
            if (length >= hard || (!together && (isBlockElement(name) || length >= 2 * wanted)))
                cut(lt);
        }
        pos = end + 1;
        if (isRawTextElement(name)) {
            const qsizetype close = page.indexOf(u"</"_s + name, pos, Qt::CaseInsensitive);
            const qsizetype closeEnd = close < 0 ? -1 : page.indexOf(u'>', close);
            pos = closeEnd < 0 ? size : closeEnd + 1;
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

QString htmlOfPart(QStringView page, const HtmlPart& part)
{
    const QStringView text = page.mid(part.start, part.length);
    QString html;
    html.reserve(part.opening.size() + text.size());
    html += part.opening;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lt = text.indexOf(u'<', pos);
        if (lt < 0)
            break;
        const qsizetype nameStart = lt + 1 < text.size() && text[lt + 1] == u'/' ? lt + 2 : lt + 1;
        if (text.mid(nameStart, 4).compare(u"link", Qt::CaseInsensitive) == 0
            && (nameStart + 4 >= text.size() || !isTagNameChar(text[nameStart + 4]))) {
            const qsizetype end = tagEndAt(text, nameStart);
            html += text.mid(pos, lt - pos);
            pos = end < 0 ? text.size() : end + 1;
            continue;
        }
        html += text.mid(pos, lt + 1 - pos);
        pos = lt + 1;
    }
    html += text.mid(pos);
    return html;
}

} // namespace ql::ui
