#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace ql::rest {

/// A date-time that travels as ISO 8601 text and keeps the microseconds the text carried, so a value
/// read from the server writes back as it came. `value` holds the date-time to the millisecond
/// (UTC when the text named a zone, local otherwise); `microsecond` the three digits after it.
struct IsoDateTime {
    QDateTime value;
    int microsecond = 0;

    /// Parses ISO 8601 text as ql::json::parseIsoDateTime does, keeping digits 4 to 6 of the fraction.
    /// Throws ql::FormatException for unreadable text.
    static IsoDateTime parse(QStringView text);

    /// "2024-05-06T07:08:09.123", then three digits of microseconds when they are not zero, then "Z"
    /// when the value is UTC.
    QString toIsoString() const;

    bool isUtc() const { return value.timeSpec() == Qt::UTC; }

    /// The same instant, both UTC or both local.
    friend bool operator==(const IsoDateTime& a, const IsoDateTime& b);
};

size_t qHash(const IsoDateTime& value, size_t seed = 0);

} // namespace ql::rest
