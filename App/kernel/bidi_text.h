#pragma once

#include <QChar>
#include <QString>

namespace ql {

// Text inserted into a sentence of the program's own keeps its direction to itself: a name from a peer that
// holds a right-to-left override, or a phone number in an Arabic sentence, never reorders what stands around it.

/// `text` with every embedding, override and isolate it opens closed at its end (and before a paragraph
/// separator), and every closer that has no opener in it taken out: an opener left open would take the
/// closing mark of the sentence's own isolate, and a stray closer would end that isolate early.
QString closedDirections(const QString& text);

/// `text` as a first-strong isolate (U+2068 … U+2069): for names, titles and other text from a server or peer.
inline QString isolated(const QString& text)
{
    return QChar(0x2068) + closedDirections(text) + QChar(0x2069);
}

/// `text` as a left-to-right isolate (U+2066 … U+2069): for phone numbers, codes, times and other numbers.
/// An empty text stays empty, so that "nothing to show" still reads as empty.
inline QString leftToRight(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2066) + closedDirections(text) + QChar(0x2069);
}

} // namespace ql
