#pragma once

#include <QDate>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// Calendar days between C++ and QML. A `QDate` reaches QML as a Date at midnight UTC, whose local fields
/// name the day before west of Greenwich; a Date made in QML at a local midnight that the zone skips
/// (a daylight-saving change at 00:00) lands on the day before. So screens and toolkit components never
/// read or make a day with Date's own fields: they ask `QLDays`, and hand days to C++ as `QDate`, which
/// Qt converts back from either a UTC or a local midnight to the day it names.
class QLDays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The day of `year`, `month` (1–12) and `day`; a month or day outside its range carries over
    /// (month 13 is January of the next year, day 0 the last day of the month before).
    Q_INVOKABLE static QDate date(int year, int month, int day);
    Q_INVOKABLE static int year(QDate day) { return day.isValid() ? day.year() : 0; }
    /// 1–12; 0 for no day.
    Q_INVOKABLE static int month(QDate day) { return day.isValid() ? day.month() : 0; }
    Q_INVOKABLE static int dayOfMonth(QDate day) { return day.isValid() ? day.day() : 0; }
    /// 0 for Sunday to 6 for Saturday.
    Q_INVOKABLE static int weekday(QDate day) { return day.isValid() ? day.dayOfWeek() % 7 : -1; }
    /// A number that orders days (the Julian day); 0 for no day.
    Q_INVOKABLE static qint64 serial(QDate day) { return day.isValid() ? day.toJulianDay() : 0; }
    Q_INVOKABLE static QDate addDays(QDate day, int days) { return day.addDays(days); }
    Q_INVOKABLE static QDate addMonths(QDate day, int months) { return day.addMonths(months); }
    Q_INVOKABLE static bool sameDay(QDate a, QDate b) { return a.isValid() && a == b; }
    Q_INVOKABLE static QDate today() { return QDate::currentDate(); }
    /// "2026-12-20"; empty for no day.
    Q_INVOKABLE static QString iso(QDate day) { return day.isValid() ? day.toString(Qt::ISODate) : QString(); }
};

} // namespace ql::ui
