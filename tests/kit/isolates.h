#pragma once

#include <QChar>
#include <QString>

namespace ql::test {

/// An expected text with its inserted names written in brackets: "[Olga Other] has joined the chat."
/// stands for the text with "Olga Other" between U+2068 and U+2069.
inline QString withIsolates(QString text)
{
    text.replace(u'[', QChar(0x2068));
    text.replace(u']', QChar(0x2069));
    return text;
}

} // namespace ql::test
