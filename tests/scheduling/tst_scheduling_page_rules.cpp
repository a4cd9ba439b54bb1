// The rules behind the scheduling pages, without a window: grid paging and drags, the shift timer,
// which pieces a day shows, the unavailability list's lines, and the editor's layout, date coupling,
// repeat pickers and save checks.
#include "kit/isolates.h"
#include "ql_localization/l10n_generated.h"
#include "ui/mobile/scheduling/calendar_rules.h"
#include "ui/mobile/scheduling/scheduling_support.h"
#include "ui/mobile/scheduling/unavailability_rules.h"

#include <QTest>
#include <QTimeZone>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::scheduling;

namespace {

// Every piece runs from 09:00 to 17:00 on 10 March 2025, so the marker test can treat the 10th as
// a hit and the 11th as a miss. Leaving out the last argument gives a piece that belongs to no
// substitution.
SchedulingEvent piece(const char* id, const char* type, std::optional<qint64> calendarId,
                      std::optional<qint64> substitutionId = std::nullopt)
{
    SchedulingEvent event;
    event.id = QString::fromLatin1(id);
    event.type = QString::fromLatin1(type);
    event.calendarId = calendarId;
    event.substitutionId = substitutionId;
    event.subStart = u"2025-03-10 09:00:00.000"_s;
    event.subEnd = u"2025-03-10 17:00:00.000"_s;
    return event;
}

// A piece without an id turns into an empty string instead of being skipped, so the compared list
// keeps one item per piece and an unexpected piece cannot go unnoticed.
QStringList idsOf(const QList<SchedulingEvent>& pieces)
{
    QStringList ids;
    for (const SchedulingEvent& p : pieces)
        ids.append(p.id.value_or(QString()));
    return ids;
}

// Both arguments are optional in their own right: no rule leaves the recurrence without one, and
// no "to" date leaves it without a date range. Tests that need event times set them on the
// returned entry.
StaffSubstitution entryWith(std::optional<QString> rule, std::optional<QString> to)
{
    StaffSubstitution entry;
    data::scheduling::Recurrence recurrence;
    recurrence.rrule = std::move(rule);
    // The range is written as a whole or not at all, so an entry never has a "from" date without a
    // "to" date. The "from" date is fixed, as no expected text here shows it.
    if (to)
        recurrence.datesApplicable = QMap<QString, QString> {{u"from"_s, u"2025-03-01"_s}, {u"to"_s, *to}};
    entry.recurrence = recurrence;
    return entry;
}

} // namespace

// Qt Test pairs the slots by name: a slot ending in _data fills the table, and the slot without
// that ending runs once for each row. Renaming one of a pair without the other breaks the link.
class TestSchedulingPageRules : public QObject {
    Q_OBJECT

private slots:
    // The expected texts hold English weekday and month names and US date order, so the default
    // locale is fixed before any test runs. Otherwise the results would depend on the machine's
    // settings.
    void initTestCase() { QLocale::setDefault(QLocale(u"en_US"_s)); }

    // Month pages keep the day number, clamped to the target month; 7 days a page in week format; never
    // onto or past the window's first and last day.
    void turnPage_data()
    {
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("week");
        // An empty optional means the turn is refused; a date is the new focused day.
        QTest::addColumn<std::optional<QDate>>("expected");
        // This must stay equal to the first day passed in turnPage(), because the rows on the
        // lower limit are worked out from it.
        const QDate first(2020, 1, 1);
        QTest::newRow("31 Jan forward: 28 Feb, not 3 Mar")
            << QDate(2025, 1, 31) << 1 << false << std::optional(QDate(2025, 2, 28));
        QTest::newRow("31 Jan 2024 forward: 29 Feb") << QDate(2024, 1, 31) << 1 << false << std::optional(QDate(2024, 2, 29));
        QTest::newRow("31 Mar back: 28 Feb") << QDate(2025, 3, 31) << -1 << false << std::optional(QDate(2025, 2, 28));
        QTest::newRow("15 Dec forward: next year") << QDate(2025, 12, 15) << 1 << false << std::optional(QDate(2026, 1, 15));
        // Seven days back from 5 March crosses the month: 5 - 7 = -2, which is 26 February in a
        // year without a leap day.
        QTest::newRow("week back") << QDate(2025, 3, 5) << -1 << true << std::optional(QDate(2025, 2, 26));
        // 1 February 2020 less one month is exactly 1 January 2020, the window's first day.
        // Landing on the limit itself is refused, so the limits are exclusive.
        QTest::newRow("onto the first day: refused") << first.addMonths(1) << -1 << false << std::optional<QDate>();
        QTest::newRow("past the last day: refused") << QDate(2030, 12, 31) << 1 << false << std::optional<QDate>();
        // The neighbour of the refused row above: 2 February back one month gives 2 January, one
        // day after the limit, and is accepted.
        QTest::newRow("one day inside the first: allowed")
            << QDate(2020, 2, 2) << -1 << false << std::optional(QDate(2020, 1, 2));
    }

    void turnPage()
    {
        QFETCH(QDate, focused);
        QFETCH(int, steps);
        QFETCH(bool, week);
        QFETCH(std::optional<QDate>, expected);
        // The namespace has to be written out, because inside the class the plain name finds this
        // test slot and hides the function under test. The same holds for shiftTimer,
        // repeatInformation and replacementLine below.
        const auto next = scheduling::turnPage(focused, steps, week ? CalendarFormat::week : CalendarFormat::month,
                                               QDate(2020, 1, 1), QDate(2030, 12, 31));
        QCOMPARE(next, expected);
    }

    // A drag turns a page once it is more than 50 pixels from its start, and only once.
    void drags_data()
    {
        // The moves are positions, not distances. Each drag in the table starts at 100, so 160 is
        // 60 to the right and 40 is 60 to the left.
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("60 right: back") << QList<double> {160} << QList<int> {-1};
        QTest::newRow("40 right: nothing") << QList<double> {140} << QList<int> {0};
        // Positions 150 and 50 both lie exactly 50 from the start, one on either side, and neither
        // turns the page: the distance has to be greater than 50.
        QTest::newRow("exactly 50: nothing") << QList<double> {150, 50} << QList<int> {0, 0};
        QTest::newRow("60 left: forward") << QList<double> {40} << QList<int> {1};
        // 120 is 20 away and does nothing, 160 is 60 away and turns back one page, and 220, 400
        // and 600 come after the turn has been used up.
        QTest::newRow("a long drag: one page") << QList<double> {120, 160, 220, 400, 600} << QList<int> {0, -1, 0, 0, 0};
        // 170 turns back, 100 is the start again, and 20 lies 80 to the left. That would be a
        // forward turn in a new drag, but returning to the start does not renew this one.
        QTest::newRow("back and across: still one") << QList<double> {170, 100, 20} << QList<int> {-1, 0, 0};
    }

    void drags()
    {
        QFETCH(QList<double>, moves);
        QFETCH(QList<int>, pages);
        // One pager takes all the moves of a row, since it has to remember between calls where the
        // drag began and whether it has turned a page.
        DragPager pager;
        pager.begin(100);
        QList<int> turned;
        for (double x : moves)
            turned.append(pager.move(x));
        QCOMPARE(turned, pages);
        pager.begin(300); // a new drag is fresh again
        // 240 is 60 to the left of the new start at 300, so a forward turn is due although the
        // drag before may have used its own. Measured from the old start at 100 it would have gone
        // the other way.
        QCOMPARE(pager.move(240), 1);
    }

    // A shift from 08:00 to 16:00: ending while in progress, starting within 180 minutes, else nothing.
    void shiftTimer_data()
    {
        QTest::addColumn<QTime>("now");
        // The number is the value of ShiftTimer::Kind: 0 for no timer, 1 for ending and 2 for
        // starting. Reordering that enum would break these rows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("14:30") << QTime(14, 30) << 1 << u"Shift Ends in 1 hour 30 minutes"_s;
        QTest::newRow("06:00") << QTime(6, 0) << 2 << u"Shift Starts in 2 hours 0 minutes"_s;
        QTest::newRow("04:30") << QTime(4, 30) << 0 << QString();
        // The 180 minute limit is inclusive: 05:00 is exactly three hours before 08:00 and still
        // shows the timer, whereas 04:30 is 210 minutes before and shows nothing.
        QTest::newRow("05:00, 180 minutes ahead") << QTime(5, 0) << 2 << u"Shift Starts in 3 hours 0 minutes"_s;
        // Whole minutes: half a minute before the start already counts as the whole shift ahead.
        QTest::newRow("07:59:30") << QTime(7, 59, 30) << 1 << u"Shift Ends in 8 hours 0 minutes"_s;
        // One full minute is left, so the shift still counts as not started; compare the row
        // above, half a minute later. With no hours left the text drops them, and the minute takes
        // its singular form.
        QTest::newRow("07:59") << QTime(7, 59) << 2 << u"Shift Starts in 1 minute"_s;
        QTest::newRow("08:00") << QTime(8, 0) << 1 << u"Shift Ends in 8 hours 0 minutes"_s;
        QTest::newRow("15:59") << QTime(15, 59) << 1 << u"Shift Ends in 1 minute"_s;
        // The end minute still belongs to the shift and shows zero minutes. One minute later, in
        // the next row, the timer is gone.
        QTest::newRow("16:00") << QTime(16, 0) << 1 << u"Shift Ends in 0 minutes"_s;
        QTest::newRow("16:01") << QTime(16, 1) << 0 << QString();
    }

    void shiftTimer()
    {
        QFETCH(QTime, now);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const QDate day(2025, 3, 10);
        // The arguments are the shift's start, its end and the current time, all on the same day,
        // so the rows vary nothing but the time of day.
        const ShiftTimer timer =
            scheduling::shiftTimer(QDateTime(day, QTime(8, 0)), QDateTime(day, QTime(16, 0)), QDateTime(day, now));
        QCOMPARE(static_cast<int>(timer.kind), kind);
        const ql::L10n& texts = schedulingTexts();
        // Hours and minutes are worded separately, each with its own plural, and then placed in
        // the sentence. This joins the rule's numbers to the texts, so a row fails if either part
        // goes wrong.
        const QString hours = texts.hours(static_cast<int>(timer.hours));
        const QString minutes = texts.minutes(static_cast<int>(timer.minutes));
        const QString shown = timer.kind == ShiftTimer::Kind::ending     ? texts.shiftEnding(hours, minutes)
                              : timer.kind == ShiftTimer::Kind::starting ? texts.shiftStarting(hours, minutes)
                                                                         : QString();
        QCOMPARE(shown, text);
    }

    void timerPlace()
    {
        // The limit is exclusive: 440 still says no and 441 is the first value that says yes.
        QVERIFY(!timerBesideTime(440));
        QVERIFY(timerBesideTime(441));
    }

    // Shifts first; pieces of unknown substitutions and of hidden calendars left out; no calendar counts
    // as shown; a piece of an unknown kind needs a known substitution like any non-shift.
    void shownPieces()
    {
        // The first callback says whether a substitution id is known, the second whether a
        // calendar is visible. Here substitution 5 is known and every calendar but 13 is shown.
        const PieceFilter filter {[](qint64 id) { return id == 5; }, [](qint64 calendar) { return calendar != 13; }};
        const QList<SchedulingEvent> pieces {
            piece("u1", "contact", 12, 5), piece("s1", "shift", 12),      piece("u2", "contact", 12, 6),
            piece("s2", "shift", 13),      piece("s3", "shift", 14),      piece("u3", "contact", std::nullopt, 5),
            piece("x1", "other", 12),      piece("u4", "contact", 13, 5),
        };
        // u2 falls out because substitution 6 is unknown, s2 and u4 because calendar 13 is hidden,
        // and x1 because it has no substitution. u3 stays without a calendar. The shifts s1 and s3
        // move ahead of u1 and u3, and within each group the given order is kept.
        QCOMPARE(idsOf(filter.shown(pieces)), (QStringList {u"s1"_s, u"s3"_s, u"u1"_s, u"u3"_s}));
        QCOMPARE(idsOf(filter.shown({})), QStringList());
    }

    // The grid's marker: the first kept piece starting on the day; hidden and unknown pieces mark nothing.
    void markers()
    {
        // No substitution is known to this filter, so shifts are the one kind of piece that can
        // get through.
        const PieceFilter filter {[](qint64) { return false; }, [](qint64 calendar) { return calendar != 13; }};
        // Both pieces start on the tested day and fail for different reasons: the first has a
        // hidden calendar, the second is a contact piece whose substitution 9 is unknown.
        QList<SchedulingEvent> pieces {piece("hidden", "shift", 13), piece("unknown", "contact", 12, 9)};
        QVERIFY(!markerFor(QDate(2025, 3, 10), pieces, filter));
        pieces.append(piece("shown", "shift", 12));
        // The new piece is third in the list but the first that passes the filter, so the marker
        // skips the two before it instead of giving up at the first piece of the day.
        QCOMPARE(markerFor(QDate(2025, 3, 10), pieces, filter)->id, u"shown"_s);
        QVERIFY(!markerFor(QDate(2025, 3, 11), pieces, filter));
        // A piece without its times marks nothing and does not throw.
        SchedulingEvent bare;
        // As a shift without a calendar this piece passes the filter, which leaves the missing
        // times as the reason for having no marker.
        bare.type = u"shift"_s;
        QVERIFY(!markerFor(QDate(2025, 3, 10), {bare}, filter));
    }

    void allDayPiece()
    {
        // All day means midnight to midnight of the next date. Starting at midnight is not enough,
        // as the next check shows with an end at 17:00.
        QVERIFY(isAllDayPiece(QDateTime(QDate(2025, 3, 4), QTime(0, 0)), QDateTime(QDate(2025, 3, 5), QTime(0, 0))));
        QVERIFY(!isAllDayPiece(QDateTime(QDate(2025, 3, 4), QTime(0, 0)), QDateTime(QDate(2025, 3, 4), QTime(17, 0))));
        // The text carries no zone and is read as local time. Unreadable text and a missing value
        // both give an empty result, so callers have one case to handle.
        QCOMPARE(pieceTime(u"2025-03-05 00:00:00.000"_s), QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
        QCOMPARE(pieceTime(u"not a date"_s), std::nullopt);
        QCOMPARE(pieceTime(std::nullopt), std::nullopt);
    }

    // The list page's repeat line: frequency with its interval, the day, and the "to" date as written.
    void repeatInformation_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        QTest::newRow("every 2 weeks on Wednesday")
            << u"INTERVAL=2;FREQ=WEEKLY;UNTIL=20250331T000000Z;BYDAY=WE"_s << u"2025-03-31"_s
            << u"Repeat: Every 2 Weeks, Day: Wednesday, Until Mar 31, 2025"_s;
        // The null string stands for a missing rule and is turned into an empty optional in the
        // test below; the row after it passes a rule that is present but empty. Both read as no
        // repeat, even though a "to" date is there.
        QTest::newRow("no rule") << QString() << u"2025-03-31"_s << u"No Repeats"_s;
        QTest::newRow("empty rule") << u""_s << u"2025-03-31"_s << u"No Repeats"_s;
        // The rule's UNTIL says 31 March while the entry's "to" date is 31 December, and the line
        // shows December: the end comes from the date range, not from the rule.
        QTest::newRow("monthly, last day -1")
            << u"INTERVAL=1;FREQ=MONTHLY;UNTIL=20250331T000000Z;BYMONTHDAY=-1"_s << u"2025-12-31"_s
            << u"Repeat: Every Month, Last Day of Month, Until Dec 31, 2025"_s;
        // Day 30 is worded as the last day of the month, just like -1, since February has no 30th.
        // Day 28 in the next row exists in every month and keeps its number.
        QTest::newRow("monthly on the 30th") << u"INTERVAL=3;FREQ=MONTHLY;BYMONTHDAY=30"_s << u"2025-12-31"_s
                                             << u"Repeat: Every 3 Months, Last Day of Month, Until Dec 31, 2025"_s;
        QTest::newRow("monthly on the 28th") << u"INTERVAL=1;FREQ=MONTHLY;BYMONTHDAY=28"_s << u"2025-12-31"_s
                                             << u"Repeat: Every Month, Day: 28, Until Dec 31, 2025"_s;
        QTest::newRow("daily") << u"INTERVAL=1;FREQ=DAILY;UNTIL=20250310T000000Z"_s << u"2025-03-10"_s
                               << u"Repeat: Every Day, Until Mar 10, 2025"_s;
        // The "to" date is not moved through any zone, even with a time of day.
        QTest::newRow("to with a time") << u"INTERVAL=4;FREQ=DAILY"_s << u"2025-03-10T23:30:00"_s
                                        << u"Repeat: Every 4 Days, Until Mar 10, 2025"_s;
        // An interval that is not a number falls back to 1, and an interval of 1 is worded without
        // a number, so the line says "Every Week".
        QTest::newRow("interval unreadable: 1") << u"INTERVAL=x;FREQ=WEEKLY;BYDAY=FR"_s << u"2025-03-10"_s
                                                << u"Repeat: Every Week, Day: Friday, Until Mar 10, 2025"_s;
    }

    void repeatInformation()
    {
        QFETCH(QString, rule);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        // A table column cannot leave a QString out, so null is used as the sign for "no rule" and
        // translated here. An empty rule is passed on as it is.
        const StaffSubstitution entry = entryWith(rule.isNull() ? std::nullopt : std::optional(rule), to);
        QCOMPARE(scheduling::repeatInformation(entry, schedulingTexts()), expected);
    }

    // Event times are wall-clock times of the entry's zone, shown in local time.
    void entryDates()
    {
        StaffSubstitution entry = entryWith(std::nullopt, std::nullopt);
        entry.recurrence->event =
            QMap<QString, QString> {{u"start"_s, u"2025-03-04T09:30:00"_s}, {u"end"_s, u"2025-03-04T17:00:00"_s}};
        // With the entry's zone equal to the machine's zone no conversion takes place, so the
        // expected texts can be written out in full.
        entry.timeZoneString = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        QCOMPARE(entryDateTimeText(entry, false), u"Mar 4, 2025 09:30"_s);
        QCOMPARE(entryDateTimeText(entry, true), u"Mar 4, 2025 17:00"_s);
        // Made in UTC and shown here: the same instant.
        entry.timeZoneString = u"UTC"_s;
        // The expected text is computed, because the local time for 09:30 UTC depends on the
        // machine. In a zone one hour ahead it would be 10:30, and far enough away even the date
        // changes.
        const QDateTime local = QDateTime(QDate(2025, 3, 4), QTime(9, 30), QTimeZone::utc()).toLocalTime();
        QCOMPARE(entryDateTimeText(entry, false), skeletonText(local, u"yMMMd"_s) + u' ' + skeletonText(local, u"Hm"_s));
        // Without event times there is nothing to show, and the result is an empty text, not a
        // made-up date.
        entry.recurrence->event.reset();
        QCOMPARE(entryDateTimeText(entry, false), QString());
    }

    void replacementLine()
    {
        StaffSubstitution entry;
        // This lookup knows contact 77 and nobody else, so 78 below plays the part of a contact
        // that cannot be found.
        const auto contacts = [](qint64 id) -> std::optional<Contact> {
            if (id != 77)
                return std::nullopt;
            Contact contact;
            contact.id = 77;
            contact.firstName = u"Ann"_s;
            contact.lastName = u"Lee"_s;
            return contact;
        };
        QCOMPARE(scheduling::replacementLine(entry, contacts, schedulingTexts()), u"No Replacement"_s);
        // With 77 and 78 assigned the line names Ann Lee alone; the unknown 78 adds nothing to it.
        entry.staffAssignment = data::scheduling::StaffAssignment {u"contact"_s, QList<qint64> {77, 78}};
        QCOMPARE(scheduling::replacementLine(entry, contacts, schedulingTexts()), withIsolates(u"Replaced by [Ann Lee]"_s));
        entry.staffAssignment->contactIds = QList<qint64> {78};
        // An assignment whose contact is unknown still counts as a replacement: the names stay
        // empty and just the space between first and last name is left. It must not fall back to
        // "No Replacement".
        QCOMPARE(scheduling::replacementLine(entry, contacts, schedulingTexts()), withIsolates(u"Replaced by [ ]"_s));
    }

    void fieldLayout()
    {
        // 479 is the last stacked value and 480 the first with the fields side by side. Stacked
        // fields share one width of 200, while side by side the date gets 180 and the time 120.
        const EditorFieldLayout narrow = editorFieldLayout(479);
        QVERIFY(narrow.stacked);
        QCOMPARE(narrow.dateWidth, 200);
        QCOMPARE(narrow.timeWidth, 200);
        const EditorFieldLayout wide = editorFieldLayout(480);
        QVERIFY(!wide.stacked);
        QCOMPARE(wide.dateWidth, 180);
        QCOMPARE(wide.timeWidth, 120);
    }

    void datePattern()
    {
        // Just the leading letters are compared, as they show the order of day, month and year for
        // the locale without tying the test to its separators.
        QCOMPARE(numericDatePattern(QLocale(u"en_US"_s)).left(2), u"MM"_s);
        QCOMPARE(numericDatePattern(QLocale(u"de_DE"_s)).left(2), u"DD"_s);
        QCOMPARE(numericDatePattern(QLocale(u"ja_JP"_s)).left(4), u"YYYY"_s);
    }

    // The start and end dates pull each other along, and the end of the repetition follows both.
    void dateCoupling_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("startDate");
        QTest::addColumn<QDate>("endDate");
        QTest::addColumn<QDate>("endRepeat");
        // Before: start 4 March, end 6 March, repeat until 10 March.
        QTest::newRow("start after the end moves the end")
            << false << true << QDate(2025, 3, 8) << QDate(2025, 3, 8) << QDate(2025, 3, 8) << QDate(2025, 3, 10);
        QTest::newRow("start before the end")
            << false << true << QDate(2025, 3, 5) << QDate(2025, 3, 5) << QDate(2025, 3, 6) << QDate(2025, 3, 10);
        QTest::newRow("start past the repeat end")
            << false << true << QDate(2025, 3, 12) << QDate(2025, 3, 12) << QDate(2025, 3, 12) << QDate(2025, 3, 12);
        // An all-day entry ends at midnight of the next date, so a start on the 29th gives an end
        // on the 30th. The repeat end moves to the 29th, the last day really covered, and not to
        // that next date.
        QTest::newRow("all day: end is the next date")
            << true << true << QDate(2025, 3, 29) << QDate(2025, 3, 29) << QDate(2025, 3, 30) << QDate(2025, 3, 29);
        QTest::newRow("end before the start moves the start")
            << false << false << QDate(2025, 3, 2) << QDate(2025, 3, 2) << QDate(2025, 3, 2) << QDate(2025, 3, 10);
        // Moving the end forward leaves the start on 4 March and pushes the repeat end from the
        // 10th to the 20th, so the repetition does not stop before the entry does.
        QTest::newRow("end past the repeat end")
            << false << false << QDate(2025, 3, 20) << QDate(2025, 3, 4) << QDate(2025, 3, 20) << QDate(2025, 3, 20);
    }

    void dateCoupling()
    {
        QFETCH(bool, allDay);
        QFETCH(bool, start);
        QFETCH(QDate, day);
        QFETCH(QDate, startDate);
        QFETCH(QDate, endDate);
        QFETCH(QDate, endRepeat);
        // The all-day case begins with its end on 5 March, one day after the start, because that
        // is the form an all-day entry has before any change.
        const EditorDates before {QDate(2025, 3, 4), allDay ? QDate(2025, 3, 5) : QDate(2025, 3, 6), QDate(2025, 3, 10), allDay};
        const EditorDates after = start ? withStartDate(before, day) : withEndDate(before, day);
        QCOMPARE(after.startDate, startDate);
        QCOMPARE(after.endDate, endDate);
        QCOMPARE(after.endRepeat, endRepeat);
    }

    // The pickers show the state by index (a negative value shows the first choice) and choose by index.
    void pickers()
    {
        Repeats repeats;
        QCOMPARE(repeatPickerIndex(RepeatsFields::frequency, repeats), 0);
        repeats = chooseRepeat(RepeatsFields::frequency, 3, repeats);
        QCOMPARE(repeats.frequency, RepeatsFrequency::monthly);
        // Index 5 means an interval of 6, as the choices begin at 1. The interval is stored for
        // the chosen frequency, here monthly, and the daily one keeps its value of 1.
        repeats = chooseRepeat(RepeatsFields::every, 5, repeats);
        QCOMPARE(repeats.monthlyEvery, 6);
        QCOMPARE(repeats.dailyEvery, 1);
        QCOMPARE(repeatPickerIndex(RepeatsFields::every, repeats), 5);
        std::optional<int> toast;
        // Index 30 is day 31, which some months lack, so the choice is kept and the day is also
        // handed back through the last argument for a notice to the user.
        repeats = chooseRepeat(RepeatsFields::days, 30, repeats, &toast);
        QCOMPARE(repeats.dayOfMonth, 31);
        QCOMPARE(toast, std::optional(31));
        QCOMPARE(schedulingTexts().defaultLastDayOfMonth(*toast),
                 u"The last day of the month will be used instead as not all months have 31 days."_s);
        // The value is cleared first, so that the next check proves that day 28 (index 27) sets no
        // notice and does not just see the old one.
        toast.reset();
        repeats = chooseRepeat(RepeatsFields::days, 27, repeats, &toast);
        QVERIFY(!toast);
        repeats.dayOfMonth = -1;
        QCOMPARE(repeatPickerIndex(RepeatsFields::days, repeats), 0);
        repeats = chooseRepeat(RepeatsFields::frequency, 2, repeats);
        // The same field now means weekdays, since the frequency was switched to weekly before:
        // index 2 is Wednesday, counted from Monday as 0. The order of these two calls matters.
        repeats = chooseRepeat(RepeatsFields::days, 2, repeats);
        QCOMPARE(repeats.dayOfWeek, DayOfWeek::wednesday);
        QCOMPARE(repeatPickerIndex(RepeatsFields::days, repeats), 2);
        QCOMPARE(repeatChoices(RepeatsFields::every, RepeatsFrequency::weekly, schedulingTexts()),
                 (QStringList {u"1 week"_s, u"2 weeks"_s, u"3 weeks"_s, u"4 weeks"_s}));
        QCOMPARE(repeatChoices(RepeatsFields::every, RepeatsFrequency::daily, schedulingTexts()).size(), 10);
        QCOMPARE(repeatChoices(RepeatsFields::days, RepeatsFrequency::monthly, schedulingTexts()).size(), 31);
    }

    // The save's four checks in order; only the first failure is reported.
    void saveChecks_data()
    {
        QTest::addColumn<bool>("formValid");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QTime>("endTime");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<QDate>("endRepeat");
        QTest::addColumn<QString>("toast");
        // This has to match the end date that saveChecks() puts in its state, as the repeat dates
        // in the rows are counted from it.
        const QDate end(2025, 3, 4);
        QTest::newRow("all well") << true << true << QTime(17, 0) << 2 << end.addDays(1) << QString();
        // All four checks would fail here: an unreadable field, no ticked calendar, an end at
        // 08:00 before the 09:00 start, and a weekly repeat that stops on the end date. The
        // message belongs to the first.
        QTest::newRow("unreadable field, and everything else wrong too")
            << false << false << QTime(8, 0) << 2 << end << u"All fields must be completed."_s;
        QTest::newRow("no calendar, end before start")
            << true << false << QTime(8, 0) << 0 << end << u"Please select a calendar."_s;
        QTest::newRow("end before start") << true << true << QTime(8, 0) << 2 << end
                                          << u"The start date must be before the end date."_s;
        // Equal times are refused as well, so an entry cannot have a length of zero.
        QTest::newRow("end equals start") << true << true << QTime(9, 0) << 0 << end
                                          << u"The start date must be before the end date."_s;
        // A repeat that ends on the end date itself is refused. The first row, with one day more,
        // is the earliest date that passes.
        QTest::newRow("weekly until the end date")
            << true << true << QTime(17, 0) << 2 << end << u"The repeat date must be after the end date."_s;
        QTest::newRow("never: the repeat date is not checked")
            << true << true << QTime(17, 0) << 0 << end.addDays(-3) << QString();
    }

    void saveChecks()
    {
        QFETCH(bool, formValid);
        QFETCH(bool, ticked);
        QFETCH(QTime, endTime);
        QFETCH(int, frequency);
        QFETCH(QDate, endRepeat);
        QFETCH(QString, toast);
        Unavailability state;
        state.startDate = QDate(2025, 3, 4);
        state.endDate = QDate(2025, 3, 4);
        state.startTime = QTime(9, 0);
        state.endTime = endTime;
        // Calendar 12 is listed but not ticked, so the list is never empty and the check has to
        // look at the ticks, not at the list's size.
        state.checkedCalendars = {{12, false}};
        if (ticked)
            state.checkedCalendars.append({13, true});
        state.repeats.frequency = static_cast<RepeatsFrequency>(frequency);
        state.repeats.endRepeat = endRepeat;
        QCOMPARE(saveCheckText(checkSave(formValid, state), schedulingTexts()), toast);
    }

    // All day on 4 March ends 5 March 00:00 and passes the start-before-end check.
    void allDayPassesChecks()
    {
        Unavailability state;
        state.isAllDay = true;
        state.startDate = QDate(2025, 3, 4);
        state.endDate = QDate(2025, 3, 5);
        state.startTime = QTime(0, 0);
        state.endTime = QTime(0, 0);
        state.checkedCalendars = {{12, true}};
        // Both times are midnight, so the dates alone put the start before the end. With the end
        // date left on 4 March the two would be equal and the save refused.
        QCOMPARE(checkSave(true, state), SaveCheck::ok);
    }
};

#include "tst_scheduling_page_rules.moc"

} // namespace QL_FILE_SCOPE

// The guiless main creates a core application without any window system, which is enough for rules
// that take plain values. It stands outside the namespace because main has to be global, hence the
// qualified class name.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSchedulingPageRules)
