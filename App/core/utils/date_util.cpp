/*
 * Turns instants into relative or locale-formatted text and works out month, calendar and
 * time-zone values. Relative texts start from an age in milliseconds: up to 7 whole days
 * relativeText picks the unit and DateTexts supplies the words, beyond that the date and hour are
 * formatted through ICU. Functions that look up the present themselves share one replaceable clock
 * pointer, so setClock affects them together, while getFriendlyTimeAt and isFriendlyTimeRelative
 * take the present as an argument.
 */
#include "core/utils/date_util.h"

#include "core/utils/icu_date_format.h"
#include "kernel/clock.h"
#include "kernel/errors.h"
#include "ql_logging/log.h"

#include <QLocale>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

constexpr qint64 msPerSecond = 1000;
constexpr qint64 msPerMinute = 60 * msPerSecond;
constexpr qint64 msPerHour = 60 * msPerMinute;
constexpr qint64 msPerDay = 24 * msPerHour;

// Borrowed, not owned; null means the system clock.
const Clock* replacedClock = nullptr;

QDateTime now()
{
    return (replacedClock ? *replacedClock : Clock::system()).now();
}

QString formatSkeleton(const QDateTime& time, const QString& skeleton)
{
    // A default-built QLocale follows QLocale::setDefault, so it is made anew for each call and a
    // language change takes effect at once.
    const QLocale locale;
    return icu_date::format(time, icu_date::patternForSkeleton(skeleton, locale), locale);
}

QDateTime localStartOfMonth(int year, int month)
{
    // startOfDay, not midnight: a zone may skip midnight at a transition.
    return QDate(year, month, 1).startOfDay(Qt::LocalTime);
}

// The relative text of an age in milliseconds of at most 7 whole days: whole units, cut toward zero; a
// future time counts as under a second.
QString relativeText(const DateTexts& texts, qint64 ms)
{
    // The largest unit with a whole count wins and the rest is dropped: 5,400,000 ms is 0 days,
    // then 1 hour, and the 30 minutes left over are not shown.
    if (const qint64 days = ms / msPerDay; days >= 1)
        return texts.timeAgoDays(days);
    if (const qint64 hours = ms / msPerHour; hours >= 1)
        return texts.timeAgoHours(hours);
    if (const qint64 minutes = ms / msPerMinute; minutes >= 1)
        return texts.timeAgoMinutes(minutes);
    const qint64 seconds = ms / msPerSecond;
    // Future times end up here too: -5000 ms gives no count of 1 or more above and -5 seconds now.
    if (seconds < 1)
        return texts.timeAgoJustNow();
    return texts.timeAgoSeconds(seconds);
}

// Wraps the error for the log call without throwing it, since the callers carry on with the time
// they were given.
std::exception_ptr unknownZone(const QString& timeZone)
{
    return std::make_exception_ptr(Exception("Unknown time zone: " + timeZone.toStdString()));
}

} // namespace

void DateUtil::setClock(const Clock* clock)
{
    replacedClock = clock;
}

QString DateUtil::getFriendlyTime(const DateTexts& texts, std::optional<qint64> millisecondsSinceEpoch)
{
    if (!millisecondsSinceEpoch)
        return texts.timeUnknown();
    return getFriendlyTimeFormat(texts, QDateTime::fromMSecsSinceEpoch(*millisecondsSinceEpoch, Qt::LocalTime));
}

QString DateUtil::getFriendlyTimeFormat(const DateTexts& texts, const QDateTime& time)
{
    const qint64 ms = time.msecsTo(now());
    // Whole days are compared, so 7 days and 23 hours still reads as 7 days ago; the date appears
    // from 8 full days on.
    if (ms / msPerDay > 7)
        return getCustomTimeFormat(time);
    return relativeText(texts, ms);
}

qint64 DateUtil::nowMSecsSinceEpoch()
{
    return replacedClock ? replacedClock->now().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

QString DateUtil::getFriendlyTimeAt(const DateTexts& texts, qint64 millisecondsSinceEpoch, qint64 nowMs)
{
    if (!isFriendlyTimeRelative(millisecondsSinceEpoch, nowMs))
        return getCustomTimeFormat(QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch, Qt::LocalTime));
    return relativeText(texts, nowMs - millisecondsSinceEpoch);
}

bool DateUtil::isFriendlyTimeRelative(qint64 millisecondsSinceEpoch, qint64 nowMs)
{
    // Must stay the exact opposite of the test in getFriendlyTimeFormat, or the two ways to a
    // friendly time would switch to the date at different ages.
    return (nowMs - millisecondsSinceEpoch) / msPerDay <= 7;
}

QString DateUtil::getCustomTimeFormat(const QDateTime& time, const QString& specifiedFormat)
{
    if (!specifiedFormat.isEmpty())
        return icu_date::format(time, specifiedFormat, QLocale());
    const QDateTime local = time.toLocalTime();
    return formatSkeleton(local, u"yMMMd"_s) + u' ' + formatSkeleton(local, u"Hm"_s);
}

QString DateUtil::getTime(const QDateTime& time)
{
    // Shows the wall clock of the zone that the time itself carries; unlike getCustomTimeFormat
    // without a pattern, nothing converts it to local time first.
    return formatSkeleton(time, u"Hm"_s);
}

QString DateUtil::getDate(const QDateTime& time)
{
    return formatSkeleton(time, u"yMd"_s);
}

QString DateUtil::convertDateToISOFormat(const QDateTime& time, bool separated, bool shortFormat)
{
    QString text = time.toString(Qt::ISODateWithMs);
    // ISODateWithMs writes the fraction before any zone suffix, so one cut at the point removes
    // both: 2024-03-05T14:07:09.123Z becomes 2024-03-05T14:07:09.
    if (const auto point = text.indexOf(u'.'); point >= 0)
        text.truncate(point);
    if (!separated)
        text.remove(u'-').remove(u':');
    if (shortFormat) {
        if (const auto t = text.indexOf(u'T'); t >= 0)
            text.truncate(t);
    }
    return text;
}

QDateTime DateUtil::getMonthStart(const QDateTime& time)
{
    const QDate date = time.date();
    return localStartOfMonth(date.year(), date.month());
}

QDateTime DateUtil::getNextMonthStart(const QDateTime& time)
{
    // Counting from day 1 lets addMonths carry the year: any day in December 2024 gives 1 January
    // 2025.
    const QDate next = QDate(time.date().year(), time.date().month(), 1).addMonths(1);
    return localStartOfMonth(next.year(), next.month());
}

QDateTime DateUtil::getPreviousMonthStart(const QDateTime& time)
{
    const QDate previous = QDate(time.date().year(), time.date().month(), 1).addMonths(-1);
    return localStartOfMonth(previous.year(), previous.month());
}

QDateTime DateUtil::getCalendarStart()
{
    return QDate(now().date().year() - 5, 1, 1).startOfDay(Qt::LocalTime);
}

QDateTime DateUtil::getCalendarEnd()
{
    return QDate(now().date().year() + 5, 12, 31).startOfDay(Qt::LocalTime);
}

bool DateUtil::withinTimeRangeInMinutes(std::chrono::milliseconds duration, const QDateTime& time)
{
    // Division cuts toward zero, so a time less than a minute past still counts as 0 and passes.
    // The allowance is cut as well: 90 seconds allow 1 minute, which a time 119 seconds ahead
    // still meets.
    const qint64 minutes = now().msecsTo(time) / msPerMinute;
    const qint64 allowed = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    return minutes >= 0 && minutes <= allowed;
}

QString DateUtil::getDurationBetween(const DateTexts& texts, const QDateTime& start, const QDateTime& end)
{
    const qint64 ms = start.msecsTo(end);
    // Takes the full hours out: 125 minutes leave 5 here, and the hour count passed below is 2.
    qint64 minutes = (ms / msPerMinute) % 60;
    if (minutes < 0)
        minutes += 60;
    return texts.timeDuration(ms / msPerHour, minutes);
}

QDateTime DateUtil::getDateInTimeZone(const QDateTime& time, const QString& timeZone)
{
    // Settled before the zone look-up, so having no zone is a normal case that logs nothing.
    if (timeZone.isEmpty())
        return time;
    const QTimeZone zone(timeZone.toUtf8());
    if (!zone.isValid()) {
        Log::e(u"TravelSegmentUIModel-dateTimeLocal"_s, u"Location not found for "_s + timeZone + u' ', unknownZone(timeZone));
        return time;
    }
    return time.toTimeZone(zone);
}

QDateTime DateUtil::convertLocalToStandardized(const QDateTime& time, const QString& timeZone)
{
    const QTimeZone zone(timeZone.toUtf8());
    if (!zone.isValid() || !time.isValid()) {
        Log::e(u"Date Util Local to Standardized"_s, u"Location not found for "_s + timeZone + u' ', unknownZone(timeZone));
        return time;
    }
    // The wall-clock fields, less the zone's offset at that instant, read as UTC.
    const int offsetSeconds = zone.offsetFromUtc(time);
    const QTime wall = time.time();
    // Built from hour, minute and second alone, which drops the milliseconds; marking the fields
    // as UTC keeps them from being shifted before the offset is applied.
    const QDateTime utcWall(time.date(), QTime(wall.hour(), wall.minute(), wall.second()), Qt::UTC);
    // Zones ahead of UTC have a positive offset, hence the minus: 14:00 at +7200 seconds becomes
    // 12:00 UTC.
    return utcWall.addSecs(-offsetSeconds);
}

} // namespace ql
