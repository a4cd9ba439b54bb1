#pragma once

#include "core/utils/date_texts.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace ql {

class Clock;

/// Date helpers shared by the screens: relative ages, the locale's date and hour formats, month and
/// calendar-window bounds and time-zone conversion. Locale formats follow QLocale's default locale.
/// "Now" comes from the clock given to setClock (the system clock unless replaced).
class DateUtil {
public:
    DateUtil() = delete;

    /// Replaces the clock that gives "now"; nullptr restores the system clock. The clock must outlive
    /// its use here.
    static void setClock(const Clock* clock);

    /// The relative age of a time in milliseconds since the epoch; timeUnknown when there is none.
    static QString getFriendlyTime(const DateTexts& texts, std::optional<qint64> millisecondsSinceEpoch);

    /// "just now", "n seconds/minutes/hours/days ago", or the date and hour once more than 7 whole days
    /// have passed.
    static QString getFriendlyTimeFormat(const DateTexts& texts, const QDateTime& time);
    /// "Now" in milliseconds since the epoch (the replaced clock's when one is set).
    static qint64 nowMSecsSinceEpoch();
    /// `getFriendlyTimeFormat` of the local time at `millisecondsSinceEpoch` with "now" given: the relative
    /// texts need no time-zone look-up, so a list of them can share one "now".
    static QString getFriendlyTimeAt(const DateTexts& texts, qint64 millisecondsSinceEpoch, qint64 nowMs);
    /// Whether the friendly time of `millisecondsSinceEpoch` is a relative text at `nowMs` (one that changes
    /// as time passes); false once it is the date and hour, which stay.
    static bool isFriendlyTimeRelative(qint64 millisecondsSinceEpoch, qint64 nowMs);

    /// With a non-empty LDML pattern: `time` formatted by it as it is (letters that are no pattern letter
    /// are literal). Otherwise `time` in local time as the locale's "yMMMd", a blank and its "Hm".
    /// Throws ArgumentError for a pattern ICU rejects.
    static QString getCustomTimeFormat(const QDateTime& time, const QString& specifiedFormat = {});

    /// The locale's hour and minute (skeleton "Hm").
    static QString getTime(const QDateTime& time);

    /// The locale's numeric date (skeleton "yMd").
    static QString getDate(const QDateTime& time);

    /// The ISO-8601 text of `time` without fraction or zone; without `separated` the "-" and ":" are
    /// dropped, with `shortFormat` only the date is kept (2024-03-05T14:07:09, 20240305, …).
    static QString convertDateToISOFormat(const QDateTime& time, bool separated = false, bool shortFormat = false);

    /// Local midnight of the first day of `time`'s month, of the next month and of the previous month.
    static QDateTime getMonthStart(const QDateTime& time);
    static QDateTime getNextMonthStart(const QDateTime& time);
    static QDateTime getPreviousMonthStart(const QDateTime& time);

    /// Local midnight of 1 January five years before the current year, and of 31 December five
    /// years after it.
    static QDateTime getCalendarStart();
    static QDateTime getCalendarEnd();

    /// True when `time` is between now and `duration` ahead, counted in whole minutes.
    static bool withinTimeRangeInMinutes(std::chrono::milliseconds duration, const QDateTime& time);

    /// timeDuration with the whole hours from start to end and the minutes left over (0 to 59).
    static QString getDurationBetween(const DateTexts& texts, const QDateTime& start, const QDateTime& end);

    /// The same instant in the named IANA zone; `time` unchanged for no zone, or (logged) an unknown one.
    static QDateTime getDateInTimeZone(const QDateTime& time, const QString& timeZone = {});

    /// The UTC instant of a wall-clock `time` in the named IANA zone, cut to whole seconds (its
    /// date and hour are UTC's). `time` unchanged, and logged, for an unknown zone.
    static QDateTime convertLocalToStandardized(const QDateTime& time, const QString& timeZone);
};

} // namespace ql
