/*
 * Checks relative times, date formats, month bounds, zone conversions and durations against a
 * settable clock, a fixed machine zone and a known default locale. The clock and the preferences
 * are installed once through static setters, while the time and the locale are reset before each
 * test row. Expected texts are literals, except in the skeleton test, which asks ICU directly. The
 * unknown-zone tests also read logged errors back from the shared preferences.
 */
#include "core/utils/date_util.h"
#include "kernel/clock.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/log.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <ctime>
#include <memory>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::DateUtil;

namespace {

// "Now" is whatever the test sets.
class SetClock final : public ql::Clock {
public:
    QDateTime value;
    QDateTime now() const override { return value; }
    // Finishes at once, so code that sleeps on this clock costs no real time.
    QCoro::Task<void> sleep(std::chrono::milliseconds) override { co_return; }
};

// Builds a wall-clock time in the machine's zone. The data functions may use it too, because Qt
// Test calls them after initTestCase has set that zone.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// What ICU's own skeleton formatter makes of `time` (shown in `zone`) in `localeName`.
QString icuSkeleton(const char* skeleton, const char* localeName, const QDateTime& time, const char* zone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8(skeleton), icu::Locale(localeName), status));
    // The marker text makes the caller's comparison fail visibly instead of dereferencing a null
    // formatter.
    if (U_FAILURE(status) || !format)
        return u"<icu failure>"_s;
    // The formatter takes ownership of the raw zone pointer, so it must not be deleted here.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    icu::UnicodeString out;
    format->format(UDate(time.toMSecsSinceEpoch()), out);
    // Both string types hold UTF-16. The length is passed because ICU's buffer need not be
    // null-terminated, and QString copies the characters before `out` goes away.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace

class TestDateUtil : public QObject {
    Q_OBJECT

    SetClock m_clock;
    ql::EnglishDateTexts m_texts;
    ql::Preferences m_preferences;

    // The error entries logged under `tag` (their copies kept outside production).
    QStringList loggedUnder(const QString& tag)
    {
        // Entries may still be waiting to be copied, so flush first or a fresh error could be
        // missed.
        ql::Log::flushPreferencesCopies();
        // The key uses the tag in lower case. A missing key becomes an empty list, so the callers'
        // size checks fail cleanly.
        return m_preferences.getStringList(u"nonprodenv_log_"_s + tag.toLower()).value_or(QStringList());
    }

private slots:
    void initTestCase()
    {
        // Berlin: an hour ahead of UTC in winter, two in summer, so local and UTC differ.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library reread TZ. This has to happen before local times are computed, or
        // they could use the machine's real zone.
        tzset();
        // The setters get addresses of members, so cleanupTestCase has to detach them before this
        // object is destroyed.
        DateUtil::setClock(&m_clock);
        ql::Preferences::setShared(&m_preferences);
    }
    void cleanupTestCase()
    {
        DateUtil::setClock(nullptr);
        // Flush while the shared preferences are still set, since the copies are written there.
        ql::Log::flushPreferencesCopies();
        ql::Preferences::setShared(nullptr);
    }
    void init()
    {
        // Runs before every test row, so tests may change the clock or the locale without
        // restoring them. Mid-March is still winter time in Berlin, so this noon is 11:00 UTC.
        m_clock.value = local(2024, 3, 15, 12, 0);
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    void friendlyTimeFormat_data()
    {
        QTest::addColumn<qint64>("agoMs");
        QTest::addColumn<QString>("expected");
        const qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
        // The age is subtracted from now, so a negative one lies in the future, and however far
        // ahead it is, it reads as "just now".
        QTest::newRow("future") << -5 * m << u"just now"_s;
        QTest::newRow("two days ahead") << -2 * d << u"just now"_s;
        QTest::newRow("now") << qint64(0) << u"just now"_s;
        QTest::newRow("half a second") << qint64(500) << u"just now"_s;
        QTest::newRow("one second") << s << u"1 second ago"_s;
        QTest::newRow("59 seconds") << 59 * s << u"59 seconds ago"_s;
        QTest::newRow("60 seconds") << 60 * s << u"1 minute ago"_s;
        QTest::newRow("59 min 59 s") << 59 * m + 59 * s << u"59 minutes ago"_s;
        // Units are cut, not rounded: 90 minutes is one whole hour.
        QTest::newRow("90 minutes") << 90 * m << u"1 hour ago"_s;
        QTest::newRow("23 h 59 min") << 23 * h + 59 * m << u"23 hours ago"_s;
        QTest::newRow("one day") << d << u"1 day ago"_s;
        QTest::newRow("exactly 7 days") << 7 * d << u"7 days ago"_s;
        // The limit counts whole days, so 7 days 23 hours still counts as 7 and stays relative.
        QTest::newRow("7 days 23 h") << 7 * d + 23 * h << u"7 days ago"_s;
    }
    void friendlyTimeFormat()
    {
        QFETCH(qint64, agoMs);
        QFETCH(QString, expected);
        const QDateTime time = m_clock.value.addMSecs(-agoMs);
        QCOMPARE(DateUtil::getFriendlyTimeFormat(m_texts, time), expected);
        QCOMPARE(DateUtil::getFriendlyTime(m_texts, time.toMSecsSinceEpoch()), expected);
        // With "now" given (a list's shared now): the same text, and it is relative.
        const qint64 nowMs = DateUtil::nowMSecsSinceEpoch();
        QCOMPARE(nowMs, m_clock.value.toMSecsSinceEpoch());
        QCOMPARE(DateUtil::getFriendlyTimeAt(m_texts, time.toMSecsSinceEpoch(), nowMs), expected);
        QVERIFY(DateUtil::isFriendlyTimeRelative(time.toMSecsSinceEpoch(), nowMs));
    }

    void friendlyTimeOverSevenDaysIsTheDateAndHour()
    {
        // Noon on 15 March less 8 days is noon on 7 March, and 3 h 7 min earlier is 08:53. With 8
        // whole days passed, the relative text no longer applies.
        const QDateTime eightDaysAgo = m_clock.value.addDays(-8).addSecs(-3 * 3600 - 60 * 7); // 7 Mar 08:53
        QCOMPARE(DateUtil::getFriendlyTimeFormat(m_texts, eightDaysAgo), u"Mar 7, 2024 08:53"_s);
        const qint64 nowMs = m_clock.value.toMSecsSinceEpoch();
        QCOMPARE(DateUtil::getFriendlyTimeAt(m_texts, eightDaysAgo.toMSecsSinceEpoch(), nowMs), u"Mar 7, 2024 08:53"_s);
        QVERIFY(!DateUtil::isFriendlyTimeRelative(eightDaysAgo.toMSecsSinceEpoch(), nowMs));
        QCOMPARE(DateUtil::getFriendlyTime(m_texts, std::nullopt), u"unknown"_s);
    }

    void customFormatConvertsToLocalOnlyWithoutPattern()
    {
        const QDateTime utc(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC); // 6 Mar 00:30 in Berlin
        QCOMPARE(DateUtil::getCustomTimeFormat(utc), u"Mar 6, 2024 00:30"_s);
        QCOMPARE(DateUtil::getCustomTimeFormat(utc, u"yyyy-MM-dd HH:mm"_s), u"2024-03-05 23:30"_s);
        // Tokyo is nine hours ahead, so 23:30 UTC is 08:30 the next day. A conversion to Berlin
        // would give 00:30 instead, which shows that a pattern keeps the value's own zone.
        const QDateTime tokyo = utc.toTimeZone(QTimeZone("Asia/Tokyo"));
        QCOMPARE(DateUtil::getCustomTimeFormat(tokyo, u"d MMM HH:mm"_s), u"6 Mar 08:30"_s);
        // A letter that is no pattern letter stays as it is, and the rest is still formatted.
        QCOMPARE(DateUtil::getCustomTimeFormat(utc, u"yyyy-MM-ddTHH:mm 'at' h a"_s), u"2024-03-05T23:30 at 11 PM"_s);
    }

    void skeletonsFollowTheDefaultLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << u"en_US"_s;
        QTest::newRow("de_DE") << u"de_DE"_s;
        QTest::newRow("ja_JP") << u"ja_JP"_s;
    }
    void skeletonsFollowTheDefaultLocale()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        const QByteArray name = locale.toLatin1();
        // Day and month differ, and hour and minute have one digit, so a wrong field order or
        // wrong padding shows up.
        const QDateTime time = local(2024, 11, 5, 7, 4);
        QCOMPARE(DateUtil::getTime(time), icuSkeleton("Hm", name, time, "Europe/Berlin"));
        QCOMPARE(DateUtil::getDate(time), icuSkeleton("yMd", name, time, "Europe/Berlin"));
        // Without a pattern the result is two skeletons, date first, joined by a single space.
        QCOMPARE(DateUtil::getCustomTimeFormat(time),
                 icuSkeleton("yMMMd", name, time, "Europe/Berlin") + u' ' + icuSkeleton("Hm", name, time, "Europe/Berlin"));
    }

    // Formatters are kept per locale, pattern and zone: interleaved uses of one pattern in other zones and
    // languages, each twice, never show another's zone or language.
    void keptFormattersKeepTheirLocaleAndZone()
    {
        // This instant is late Monday in UTC and already Tuesday in Tokyo, so a formatter with the
        // wrong zone can show a wrong weekday as well as a wrong hour.
        const QDateTime utc(QDate(2024, 7, 1), QTime(21, 15), Qt::UTC);
        struct Use {
            const char* locale;
            QDateTime time;
            QString expected;
        };
        const QList<Use> uses {
            {"en_US", utc.toTimeZone(QTimeZone("Asia/Tokyo")), u"Tuesday 06:15 +09:00"_s},
            {"de_DE", utc.toTimeZone(QTimeZone("Asia/Tokyo")), u"Dienstag 06:15 +09:00"_s},
            {"en_US", utc.toTimeZone(QTimeZone("America/New_York")), u"Monday 17:15 -04:00"_s},
            {"en_US", utc, u"Monday 21:15 Z"_s},
            {"en_US", utc.toOffsetFromUtc(5 * 3600 + 1800), u"Tuesday 02:45 +05:30"_s},
            {"en_US", utc.toLocalTime(), u"Monday 23:15 +02:00"_s},
        };
        // The second round meets formatters that the first may have kept, now with other locales
        // and zones used in between.
        for (int round = 0; round < 2; ++round) {
            for (const Use& use : uses) {
                QLocale::setDefault(QLocale(QString::fromLatin1(use.locale)));
                QCOMPARE(DateUtil::getCustomTimeFormat(use.time, u"EEEE HH:mm XXX"_s), use.expected);
            }
        }
        // The same pattern's localised zone name follows the value's zone, not an earlier one's.
        QLocale::setDefault(QLocale(u"en_US"_s));
        QCOMPARE(DateUtil::getCustomTimeFormat(utc.toTimeZone(QTimeZone("Asia/Tokyo")), u"zzzz"_s), u"Japan Standard Time"_s);
        // Berlin observes summer time on 1 July, hence the summer name.
        QCOMPARE(DateUtil::getCustomTimeFormat(utc.toLocalTime(), u"zzzz"_s), u"Central European Summer Time"_s);
    }

    void skeletonsShowTheDateTimesOwnFields()
    {
        // Hour and date come from the value's own zone, not from the machine's.
        const QDateTime tokyo(QDate(2024, 7, 1), QTime(23, 15), QTimeZone("Asia/Tokyo"));
        // In Berlin this instant is 16:15, so a conversion to the machine's zone would fail here.
        QCOMPARE(DateUtil::getTime(tokyo), u"23:15"_s);
        QCOMPARE(DateUtil::getDate(tokyo), u"7/1/2024"_s);
    }

    void isoFormat_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<bool>("separated");
        QTest::addColumn<bool>("shortFormat");
        QTest::addColumn<QString>("expected");
        // The 123 milliseconds must not appear in any of the four forms, and one-digit fields are
        // padded with a zero.
        const QDateTime time = local(2024, 3, 5, 14, 7, 9, 123);
        QTest::newRow("separated") << time << true << false << u"2024-03-05T14:07:09"_s;
        QTest::newRow("separated short") << time << true << true << u"2024-03-05"_s;
        QTest::newRow("plain") << time << false << false << u"20240305T140709"_s;
        QTest::newRow("plain short") << time << false << true << u"20240305"_s;
        const QDateTime utc(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
        QTest::newRow("utc drops zone") << utc << true << false << u"2024-03-05T14:07:09"_s;
    }
    void isoFormat()
    {
        QFETCH(QDateTime, time);
        QFETCH(bool, separated);
        QFETCH(bool, shortFormat);
        QFETCH(QString, expected);
        QCOMPARE(DateUtil::convertDateToISOFormat(time, separated, shortFormat), expected);
    }

    void monthBounds_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QDateTime>("previous");
        // December and January check that the year rolls over: the month after 2024-12 is 2025-01,
        // and the one before 2024-01 is 2023-12.
        QTest::newRow("december") << local(2024, 12, 15, 18, 30) << local(2024, 12, 1) << local(2025, 1, 1) << local(2024, 11, 1);
        QTest::newRow("january") << local(2024, 1, 10, 9) << local(2024, 1, 1) << local(2024, 2, 1) << local(2023, 12, 1);
        // February has no day 31, so the previous month must not depend on the day. Berlin also
        // changes to summer time on this date, so the bounds have different UTC offsets.
        QTest::newRow("last minute of march")
            << local(2024, 3, 31, 23, 59) << local(2024, 3, 1) << local(2024, 4, 1) << local(2024, 2, 1);
    }
    void monthBounds()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, next);
        QFETCH(QDateTime, previous);
        QCOMPARE(DateUtil::getMonthStart(time), start);
        QCOMPARE(DateUtil::getNextMonthStart(time), next);
        QCOMPARE(DateUtil::getPreviousMonthStart(time), previous);
        // Comparing QDateTime values compares instants, so the local time spec needs its own
        // check.
        QCOMPARE(DateUtil::getMonthStart(time).timeSpec(), Qt::LocalTime);
    }

    void calendarWindowFollowsTheClock()
    {
        m_clock.value = local(2031, 12, 31, 23, 59);
        // The window runs from 1 January five years back to 31 December five years ahead: 2031
        // gives 2026 and 2036. The end is midnight at the start of its last day.
        QCOMPARE(DateUtil::getCalendarStart(), local(2026, 1, 1));
        QCOMPARE(DateUtil::getCalendarEnd(), local(2036, 12, 31));
    }

    void withinTimeRangeInMinutes_data()
    {
        QTest::addColumn<qint64>("aheadSeconds");
        QTest::addColumn<bool>("within");
        QTest::newRow("now") << qint64(0) << true;
        QTest::newRow("30 min ahead") << qint64(30 * 60) << true;
        // The difference is cut to whole minutes before the comparison, so 30 min 59 s counts as
        // 30 and is still within the range.
        QTest::newRow("30 min 59 s ahead") << qint64(30 * 60 + 59) << true;
        QTest::newRow("31 min ahead") << qint64(31 * 60) << false;
        QTest::newRow("30 s ago: 0 whole minutes") << qint64(-30) << true;
        // Cutting goes toward zero: 30 seconds ago gives 0 and passes, while a full minute ago
        // gives -1 and fails.
        QTest::newRow("1 min ago") << qint64(-60) << false;
    }
    void withinTimeRangeInMinutes()
    {
        QFETCH(qint64, aheadSeconds);
        QFETCH(bool, within);
        QCOMPARE(DateUtil::withinTimeRangeInMinutes(30min, m_clock.value.addSecs(aheadSeconds)), within);
    }

    void durationBetween_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("expected");
        QTest::newRow("10:00 to 12:45") << local(2024, 3, 5, 10) << local(2024, 3, 5, 12, 45) << u"2 hr 45 min"_s;
        QTest::newRow("under an hour") << local(2024, 3, 5, 10) << local(2024, 3, 5, 10, 45, 59) << u"0 hr 45 min"_s;
        // Durations compare instants, not clock readings: 10:00 in New York is 15:00 UTC and 17:30
        // in London is 17:30 UTC, which leaves 2 h 30 min.
        QTest::newRow("across zones") << QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone("America/New_York"))
                                      << QDateTime(QDate(2024, 3, 5), QTime(17, 30), QTimeZone("Europe/London"))
                                      << u"2 hr 30 min"_s;
        // Swapped arguments give the same positive length, without a minus sign.
        QTest::newRow("backwards") << local(2024, 3, 5, 10, 30) << local(2024, 3, 5, 10) << u"0 hr 30 min"_s;
    }
    void durationBetween()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, expected);
        QCOMPARE(DateUtil::getDurationBetween(m_texts, start, end), expected);
    }

    void dateInTimeZone()
    {
        const QDateTime utc(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
        const QDateTime tokyo = DateUtil::getDateInTimeZone(utc, u"Asia/Tokyo"_s);
        QCOMPARE(tokyo.time(), QTime(21, 0));
        // Only the displayed zone changes; the instant stays the same.
        QCOMPARE(tokyo, utc);
        QCOMPARE(DateUtil::getDateInTimeZone(utc, QString()).timeSpec(), Qt::UTC);

        // An unknown zone gives the input back unchanged and logs an error.
        const QDateTime same = DateUtil::getDateInTimeZone(utc, u"Mars/Olympus"_s);
        QCOMPARE(same.time(), QTime(12, 0));
        QCOMPARE(same.timeSpec(), Qt::UTC);
        const QStringList logged = loggedUnder(u"TravelSegmentUIModel-dateTimeLocal"_s);
        // A single entry also shows that the empty zone name above logged nothing under this tag.
        // The check must precede first(), which needs a non-empty list.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().contains(u"ERR:Location not found for Mars/Olympus  "_s), qPrintable(logged.first()));
    }

    void localToStandardized_data()
    {
        QTest::addColumn<QDateTime>("wallClock");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("utc");
        // The wall-clock fields are read as New York time, ignoring that the value is in Berlin
        // time. 14:30 becomes 19:30 UTC in winter and 18:30 in summer.
        QTest::newRow("New York winter") << local(2024, 1, 10, 14, 30) << u"America/New_York"_s
                                         << QDateTime(QDate(2024, 1, 10), QTime(19, 30), Qt::UTC);
        QTest::newRow("New York summer") << local(2024, 7, 10, 14, 30) << u"America/New_York"_s
                                         << QDateTime(QDate(2024, 7, 10), QTime(18, 30), Qt::UTC);
        // 02:15:40.900 less nine hours falls on the day before, at 17:15:40, with the 900 ms
        // dropped.
        QTest::newRow("Tokyo, previous day, fraction cut")
            << local(2024, 3, 5, 2, 15, 40, 900) << u"Asia/Tokyo"_s << QDateTime(QDate(2024, 3, 4), QTime(17, 15, 40), Qt::UTC);
    }
    void localToStandardized()
    {
        QFETCH(QDateTime, wallClock);
        QFETCH(QString, zone);
        QFETCH(QDateTime, utc);
        const QDateTime result = DateUtil::convertLocalToStandardized(wallClock, zone);
        // Equal instants can show different fields, so date and time are compared separately to
        // prove that the result reads as UTC.
        QCOMPARE(result.date(), utc.date());
        QCOMPARE(result.time(), utc.time());
        QCOMPARE(result.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    }

    void localToStandardizedUnknownZone()
    {
        const QDateTime time = local(2024, 1, 10, 14, 30, 5, 250);
        // With an unknown zone the value comes back as it was, even keeping the 250 ms that a
        // successful conversion would cut.
        QCOMPARE(DateUtil::convertLocalToStandardized(time, u"Nowhere/Else"_s), time);
        const QStringList logged = loggedUnder(u"Date Util Local to Standardized"_s);
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().contains(u"ERR:Location not found for Nowhere/Else  "_s), qPrintable(logged.first()));
    }
};

#include "tst_date_util.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDateUtil)
