#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace ql {

/// The names a date format writes for one locale.
struct DateSymbols {
    QStringList months, standaloneMonths, shortMonths, standaloneShortMonths, narrowMonths;
    /// From Sunday.
    QStringList weekdays, shortWeekdays, narrowWeekdays;
    QStringList eras, eraNames, quarters, shortQuarters, ampms;
    /// 0 is Monday.
    int firstDayOfWeek = 0;
};

/// Symbols and skeleton → pattern table of a locale, as registered with the date formatting data.
struct DateLocaleData {
    DateSymbols symbols;
    QHash<QString, QString> patterns;
};

/// The date data registered under a locale name ("ht", "en_US"), or nullptr.
const DateLocaleData* dateLocaleData(const QString& localeName);
/// Registers (or replaces) the date data of a locale name.
void registerDateLocale(const QString& localeName, DateLocaleData data);
/// Registers the Haitian Creole and US English data once per run; later calls do nothing.
void loadDateIntlDataIfNotLoaded();

/// `time` written by an LDML pattern with the locale's symbols (fields y M L d E c Q G H h m s a
/// v z Z; text in single quotes is literal; other letters and signs are written as they are).
QString formatDate(const QDateTime& time, const QString& pattern, const DateLocaleData& data);

/// A date read strictly by a numeric pattern of d, M and y fields with literal separators
/// ("d.M.y"): nothing when the text does not match or names no real date.
std::optional<QDate> parseNumericDate(const QString& text, const QString& pattern);

} // namespace ql
