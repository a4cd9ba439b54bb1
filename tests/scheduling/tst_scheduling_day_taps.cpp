// A day tapped in the calendar page's grid is the day selected and shown, in zones west and east of
// Greenwich. The program runs once per zone, with TZ set before it starts (JavaScript reads the zone
// once); each run takes that zone's rows.
#include "scheduling_screens.h"

namespace QL_FILE_SCOPE {

class TestSchedulingDayTaps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_logs = test::captureLogs();
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    // A tapped day is the day selected, in its own month, with its section at the top of the list, in
    // zones west and east of Greenwich, on their daylight-saving days, on the first and last day of a
    // month, with and without events on the day before. A wheel scroll afterwards leaves the grid on the
    // day the list's sticky label names.
    void tappedDayIsShown_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("eventsBefore");
        // The process runs in one zone (TZ set before it started): its rows only.
        const QByteArray running = qgetenv("TZ");
        const auto row = [&running](const char* zone, QDate day, bool before) {
            if (running != zone)
                return;
            QTest::addRow("%s %s%s", zone, qPrintable(day.toString(Qt::ISODate)), before ? "" : ", free day before")
                << QByteArray(zone) << day << before;
        };
        row("America/Los_Angeles", QDate(2025, 3, 1), true); // first day of a month
        row("America/Los_Angeles", QDate(2025, 3, 5), true);
        row("America/Los_Angeles", QDate(2025, 3, 9), false); // clocks go forward at 02:00
        row("America/Los_Angeles", QDate(2025, 3, 12), true);
        row("America/Los_Angeles", QDate(2025, 3, 31), false); // last day of a month
        row("America/Los_Angeles", QDate(2025, 11, 2), true);  // clocks go back at 02:00
        row("Pacific/Auckland", QDate(2025, 4, 1), false);
        row("Pacific/Auckland", QDate(2025, 4, 6), true);   // clocks go back at 03:00
        row("Pacific/Auckland", QDate(2025, 9, 28), false); // clocks go forward at 02:00
        row("Pacific/Auckland", QDate(2025, 9, 30), true);
        row("Asia/Kolkata", QDate(2025, 3, 1), false);
        row("Asia/Kolkata", QDate(2025, 3, 12), true);
        row("Asia/Kolkata", QDate(2025, 3, 31), true);
        row("America/Santiago", QDate(2025, 9, 7), true);  // no midnight: the day begins at 01:00
        row("America/Santiago", QDate(2025, 4, 6), false); // midnight comes twice
    }

    void tappedDayIsShown()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(bool, eventsBefore);
        QCOMPARE(qgetenv("TZ"), zone);
        const QDate middle(day.year(), day.month(), 15);
        SchedulingScreens screens(QDateTime(middle, QTime(14, 29, 59, 250)),
                                  dailyShifts(day.addMonths(-1), day.addMonths(1), eventsBefore ? QDate() : day.addDays(-1)));
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        CalendarPageState* state = screens.calendarState();
        QVERIFY(spinUntil([&] { return !state->loading(); }));
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY(spinUntil([&] { return state->hasMarker(day.year(), day.month(), 20) && !state->loading(); }));
        auto* list = screens.item(u"schedulingEventList"_s);
        const auto listTop = [&] { return list->property("currentSection").toString(); };

        screens.tap(screens.item(u"day-%1-%2-%3"_s.arg(day.year()).arg(day.month()).arg(day.day())));
        QCOMPARE(state->selectedDay(), day);
        QCOMPARE(state->focusedDay(), day);
        QVERIFY2(spinUntil([&] { return listTop() == screens.dayTitle(day) && !list->property("programMove").toBool(); }),
                 qPrintable(listTop() + u" for "_s + screens.dayTitle(day)));
        // Landed: the list's own move did not pick another day (checks an absence).
        QTest::qWait(200);
        QCOMPARE(state->selectedDay(), day);
        QCOMPARE(listTop(), screens.dayTitle(day));
        QCOMPARE(state->focusedMonth(), day.month() - 1);
        // Only the tapped day's month was asked for.
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QTest::qWait(50); // checks an absence: no other month is asked for
        for (const auto& request : screens.fixture->requestsTo("GET", u"/api/v2/scheduling/events"_s))
            QVERIFY2(request.rawQuery.startsWith("start=" + QDate(day.year(), day.month(), 1).toString(Qt::ISODate).toUtf8()),
                     request.rawQuery.constData());

        // A slow drag up, a few pixels at a time: at every step, also with a day's label at the top, the
        // grid's day is the one the list's sticky label names.
        const auto sameDay = [&] { return listTop() == screens.dayTitle(state->selectedDay()); };
        const auto dayText = [&] {
            return listTop() + u" shown, "_s + state->selectedDay().toString(Qt::ISODate) + u" selected"_s;
        };
        QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() - 20)).toPoint();
        QTest::mousePress(screens.window.get(), Qt::LeftButton, {}, at);
        for (int step = 0; step < 90; ++step) {
            at.ry() -= 4;
            QTest::mouseMove(screens.window.get(), at);
            QVERIFY2(spinUntil(sameDay), qPrintable(dayText()));
        }
        QTest::qWait(300); // no speed left: no flick
        QTest::mouseRelease(screens.window.get(), Qt::LeftButton, {}, at);
        QVERIFY(state->selectedDay() > day);
        QVERIFY(spinUntil([&] { return !list->property("moving").toBool(); }));
        QVERIFY2(sameDay(), qPrintable(dayText()));

        // Two notches of the wheel, each turned with the list at rest: the wheel is a scroll of the
        // member's too, and each notch scrolls one wheel step whatever the drag before it left behind.
        const QDate beforeWheel = state->selectedDay();
        const qreal top = list->property("contentY").toReal();
        ulong notchTime = 0;
        for (int notch = 1; notch <= 2; ++notch) {
            const qreal before = list->property("contentY").toReal();
            const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QWheelEvent wheel(centre, screens.window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // A time of its own, later than every event before it (as a real wheel's): a time stamp of 0
            // after the drag's events reads as a wheel from the past.
            notchTime = std::max(static_cast<ulong>(QDateTime::currentMSecsSinceEpoch()), notchTime + 1);
            wheel.setTimestamp(notchTime);
            QCoreApplication::sendEvent(screens.window.get(), &wheel);
            QVERIFY(wheel.isAccepted());
            QVERIFY(spinUntil([&] { return !list->property("moving").toBool(); }));
            const qreal moved = list->property("contentY").toReal() - before;
            // About one wheel step (three lines), neither a few pixels nor a week.
            QVERIFY2(moved > 50 && moved < 150, qPrintable(u"notch %1 scrolled %2 px"_s.arg(notch).arg(moved)));
        }
        QVERIFY(spinUntil([&] { return list->property("contentY").toReal() > top + 100; }));
        QVERIFY(spinUntil([&] { return !list->property("moving").toBool(); }));
        QVERIFY2(spinUntil(sameDay), qPrintable(dayText()));
        QVERIFY(state->selectedDay() >= beforeWheel);
    }

private:
    std::shared_ptr<test::CaptureSink> m_logs;
};

#include "tst_scheduling_day_taps.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestSchedulingDayTaps test;
    return QTest::qExec(&test, argc, argv);
}
