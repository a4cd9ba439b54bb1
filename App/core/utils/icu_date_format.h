#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace ql::icu_date {

/// The ICU locale name for a Qt locale ("de_DE"; Qt's C locale maps to "en_US_POSIX").
QByteArray icuLocaleName(const QLocale& locale);

/// The locale's best pattern for an LDML skeleton such as "yMMMd" or "Hm".
QString patternForSkeleton(const QString& skeleton, const QLocale& locale);

/// `time` formatted by an LDML pattern in its own wall-clock fields and zone (no conversion).
/// Letters that are no pattern letter are literal. Throws ArgumentError for a pattern that ICU rejects.
QString format(const QDateTime& time, const QString& pattern, const QLocale& locale);

} // namespace ql::icu_date
