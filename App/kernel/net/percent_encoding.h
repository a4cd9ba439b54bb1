#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

// Strict percent-encoding for request paths, queries and form bodies. Only the characters that never
// need escaping (A–Z, a–z, 0–9, "-", ".", "_", "~") stay raw; everything else, "+", "/", "=", "&", "?"
// and "%" included, is written as "%XX" (upper-case hex) of its UTF-8 bytes. A space is "%20", never
// "+", so the same text is read the same way as a path, a query and a form body. QUrlQuery is not used:
// it leaves "+" and "/" raw, and a server reads a raw "+" in a query as a space.

namespace ql::net {

/// Name/value pairs of a query or form body, in order (names may repeat).
using QueryItems = QList<std::pair<QString, QString>>;

/// Percent-encodes text as one URL component.
QByteArray percentEncode(QStringView text);

/// One path segment: "a+b/c=" becomes "a%2Bb%2Fc%3D".
QByteArray encodePathSegment(QStringView segment);

/// A query without the leading "?": "name=value&name=value", names and values encoded.
QByteArray encodeQuery(const QueryItems& items);

/// An application/x-www-form-urlencoded body; the same text as encodeQuery.
QByteArray encodeForm(const QueryItems& items);

/// Decodes a percent-encoded component. A "%" not followed by two hex digits, or bytes that are not
/// UTF-8, throw ql::FormatException. "+" stays "+".
QString percentDecode(QByteArrayView text);

/// Splits a query (without "?") at "&" and each item at its first "="; an item without "=" has an empty
/// value, and empty items are skipped.
QueryItems decodeQuery(QByteArrayView text);

/// As decodeQuery, but a raw "+" is a space, as in any form body.
QueryItems decodeForm(QByteArrayView text);

} // namespace ql::net
