#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace ql::ui {

/// The order of day, month and year in a typed date.
enum class DatePattern { dMy, Mdy, yMd };
/// The separator between the parts of a typed date ("-").
enum class DateSeparatorType { hypens };
/// How many digits the year of a typed date has (four).
enum class DateYearType { long_ };

/// "DatePattern.dMy" and so on.
QString datePatternText(DatePattern pattern);

/// The pattern of a short date pattern text ("M/d/y" gives Mdy); an empty text gives dMy.
DatePattern getDatePattern(const QString& pattern);
/// The digits of a date in the pattern's order: month and day as two digits, the year in decimal.
QString parseDate(QDate date, DatePattern pattern);
/// The digits with the separator "-" after each complete part.
QString formatDateDigits(const QString& digits, DatePattern pattern);
/// "DD-MM-YYYY", "MM-DD-YYYY" or "YYYY-MM-DD".
QString hintText(DatePattern pattern);
/// The date that 8 digits name, read in the pattern's order; a month or day outside its range carries
/// over (month 13 is January of the next year, day 0 the last day of the month before).
QDate dateFromDigits(const QString& digits, DatePattern pattern);
/// The date moved into [first, last].
QDate clampDate(QDate date, QDate first, QDate last);

/// Hour and minute as four digits ("0905").
QString parseTime(QTime time);
/// "HH:" once two digits are typed, then the minutes.
QString formatTimeDigits(const QString& digits);
/// The time of 4 digits when the hour is below 24 and the minute below 60.
std::optional<QTime> timeFromDigits(const QString& digits);

/// The digits a field keeps after an edit that left `newText` in it. Only digits are kept; the
/// separators are the field's own. Deleting a separator deletes the digit before it; a letter, a
/// second separator or a text longer than `maxLength` undoes the edit.
QString digitsAfterEdit(const QString& newText, const QString& currentDigits, int maxLength, QChar separator,
                        const std::function<QString(const QString&)>& format);

} // namespace ql::ui
