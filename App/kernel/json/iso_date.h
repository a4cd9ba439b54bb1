#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace ql::json {

/// The server's date pattern, as a QDateTime format: the value's own fields, three digits of
/// milliseconds and a literal "Z" (the value is not converted to UTC first).
inline constexpr QStringView serverDateFormat = u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'";

/// Parses ISO 8601 text: a date ("2024-05-06" or "20240506", years of four to six digits with an
/// optional sign), optionally followed by "T" or a blank and a time ("hh", "hh:mm", "hh:mm:ss", each
/// part with or without colons, seconds with a fraction after "." or ","), optionally followed by a
/// zone: "Z" or an offset ("+02", "+0200", "+02:00"). With a zone the result is UTC, without one it is
/// local time. Fractions past the millisecond are dropped. Throws ql::FormatException otherwise.
QDateTime parseIsoDateTime(QStringView text);

/// ISO 8601 extended text of a date-time: "2024-05-06T07:08:09.123", followed by "Z" when the value is
/// UTC (values with another zone or offset are converted to UTC first; local values carry no zone).
/// Years outside 0…9999 get a sign and six digits.
QString formatIsoDateTime(const QDateTime& value);

/// The server date format of a value (see serverDateFormat), independent of the locale.
QString formatServerDate(const QDateTime& value);

} // namespace ql::json
