/*
 * Converts between text and percent-encoded bytes, for single values and for name=value lists
 * joined by '&'. Both list encoders share one routine that writes a space as %20; the decoders
 * differ only in whether '+' reads as a space. Malformed input throws FormatException instead of
 * being passed through.
 */
#include "kernel/net/percent_encoding.h"

#include "kernel/errors.h"

#include <QStringDecoder>

namespace ql::net {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_'
           || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray encodeItems(const QueryItems& items)
{
    QByteArray out;
    for (const auto& [name, value] : items) {
        if (!out.isEmpty())
            out += '&';
        out += percentEncode(name);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

QString decode(QByteArrayView text, bool plusIsSpace)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" passes with i + 2 = 2 and size 3, while
            // "%4" gives -1 and throws.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                throw FormatException("Invalid percent-encoding: " + text.toByteArray().toStdString());
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += plusIsSpace && c == '+' ? ' ' : c;
        }
    }
    // Decoded only after all bytes are collected, since one character can span several escapes, as
    // %C3%A9 does for é. Stateless makes a sequence cut off at the end count as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8(bytes);
    if (utf8.hasError())
        throw FormatException("Percent-encoded text is not UTF-8: " + text.toByteArray().toStdString());
    return result;
}

QueryItems decodeItems(QByteArrayView text, bool plusIsSpace)
{
    QueryItems items;
    // Split before decoding, so an escaped %26 or %3D stays inside its name or value.
    for (QByteArrayView item : QByteArray::fromRawData(text.data(), text.size()).split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first '=' separates: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            items.append({decode(item, plusIsSpace), QString()});
        else
            items.append({decode(item.first(eq), plusIsSpace), decode(item.sliced(eq + 1), plusIsSpace)});
    }
    return items;
}

} // namespace

QByteArray percentEncode(QStringView text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out += c;
        } else {
            // char may be signed, and a negative byte would index outside the table. Byte 0xC3
            // gives the indexes 12 and 3, written as %C3.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

QByteArray encodePathSegment(QStringView segment)
{
    return percentEncode(segment);
}

QByteArray encodeQuery(const QueryItems& items)
{
    return encodeItems(items);
}

QByteArray encodeForm(const QueryItems& items)
{
    return encodeItems(items);
}

QString percentDecode(QByteArrayView text)
{
    return decode(text, false);
}

QueryItems decodeQuery(QByteArrayView text)
{
    return decodeItems(text, false);
}

QueryItems decodeForm(QByteArrayView text)
{
    return decodeItems(text, true);
}

} // namespace ql::net
