#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace ql {

/// What the toolkit's date, time and month pickers show for a locale name ("de", "en_US", "ht"):
/// month and weekday names, the first day of the week and the day periods. The toolkit's own data
/// serves every locale but Haitian Creole, for which there is none; "ht" takes the tables of
/// `ql_localization` (the standard component texts and their date symbols).
class PickerLocale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PickerLocale(QObject* parent = nullptr) : QObject(parent) {}

    /// The twelve stand-alone month names, January first.
    Q_INVOKABLE QStringList monthNames(const QString& localeName) const;
    /// The twelve stand-alone abbreviated month names.
    Q_INVOKABLE QStringList shortMonthNames(const QString& localeName) const;
    /// The narrow weekday names, Sunday first.
    Q_INVOKABLE QStringList narrowWeekdays(const QString& localeName) const;
    /// The first day of the week, 0 for Sunday.
    Q_INVOKABLE int firstDayOfWeek(const QString& localeName) const;
    /// The month and year as the picker's title ("May 2024", "mai 2024").
    Q_INVOKABLE QString monthYear(const QString& localeName, int year, int month) const;
    /// Whether times are written with 24 hours and no day period.
    Q_INVOKABLE bool uses24HourClock(const QString& localeName) const;
    /// The day periods' texts: morning and afternoon.
    Q_INVOKABLE QStringList dayPeriods(const QString& localeName) const;
};

} // namespace ql
