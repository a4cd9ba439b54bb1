/*
 * Tests single code units for ASCII word characters and uses that test to clean whole texts, one
 * grapheme at a time.
 */
#include "ui/extension/string_extensions.h"

#include "kernel/errors.h"

#include <QTextBoundaryFinder>

namespace ql {

bool isAlphaNumericCharacter(const QString& text)
{
    if (text.size() != 1)
        throw RangeError("Alpha Numeric Character should have length 1", "isAlphaNumericCharacter", "1");
    const char16_t c = text.front().unicode();
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

QString cleanToAlphaNumericUnderScore(const QString& text)
{
    QString cleaned;
    // Each grapheme adds exactly one code unit, so the result is never longer than `text`.
    cleaned.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QString character = text.mid(start, end - start);
        // The size is checked first because the test throws for other lengths. An "a", a two-unit
        // emoji and a "1" have boundaries at 1, 3 and 4 and give "a_1".
        cleaned += character.size() == 1 && isAlphaNumericCharacter(character) ? character : QStringLiteral("_");
        start = end;
    }
    return cleaned;
}

} // namespace ql
