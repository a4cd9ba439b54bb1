#pragma once

#include <QChar>
#include <QString>

namespace ql {

// Text inserted into a sentence of the program's own keeps its direction to itself: a name from a peer that
// holds a right-to-left override, or a phone number in an Arabic sentence, never reorders what stands around it.

/// `text` as a first-strong isolate (U+2068 … U+2069): for names, titles and other text from a server or peer.
inline QString isolated(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

/// `text` as a left-to-right isolate (U+2066 … U+2069): for phone numbers, codes, times and other numbers.
/// An empty text stays empty, so that "nothing to show" still reads as empty.
inline QString leftToRight(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace ql
