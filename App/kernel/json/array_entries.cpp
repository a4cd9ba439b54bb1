/*
 * Cuts the text of one JSON array into views of its elements without parsing them. arrayEntries
 * finds the opening bracket, lets elementEnd run to the mark that closes each element, trims the
 * piece and continues behind that mark until the array ends. The entries point into the caller's
 * text, which must outlive them.
 */
#include "kernel/json/array_entries.h"

namespace ql::json {
namespace {

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipJsonBlanks(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isJsonBlank(text[at]))
        ++at;
    return at;
}

// The end of the element starting at `at`: the index of the ',' or ']' that closes it at the array's
// level; -1 when the text ends first.
qsizetype elementEnd(QByteArrayView text, qsizetype at)
{
    // Both bracket kinds share one count, so in [{"a":[1,2]},3] the comma between 1 and 2 is seen
    // at depth 2 and does not split.
    qsizetype depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++at;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            if (depth == 0)
                return c == ']' ? at : -1;
            --depth;
            break;
        case ',':
            if (depth == 0)
                return at;
            break;
        default:
            break;
        }
    }
    return -1;
}

QByteArrayView trimmedJson(QByteArrayView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isJsonBlank(text[first]))
        ++first;
    while (last > first && isJsonBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

} // namespace

std::optional<QList<QByteArrayView>> arrayEntries(QByteArrayView text)
{
    qsizetype at = skipJsonBlanks(text, 0);
    if (at >= text.size() || text[at] != '[')
        return std::nullopt;
    QList<QByteArrayView> entries;
    at = skipJsonBlanks(text, at + 1);
    // "[]" gives an empty list, whereas "[1,]" gives a second, empty entry.
    if (at < text.size() && text[at] == ']') {
        ++at;
    } else {
        while (true) {
            const qsizetype end = elementEnd(text, at);
            if (end < 0)
                return std::nullopt;
            entries.append(trimmedJson(text.sliced(at, end - at)));
            at = end + 1;
            if (text[end] == ']')
                break;
        }
    }
    if (skipJsonBlanks(text, at) != text.size())
        return std::nullopt;
    return entries;
}

} // namespace ql::json
