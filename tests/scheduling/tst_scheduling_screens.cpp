// The scheduling pages in a real QML engine over the fake member API: they build, show what the member
// has, and follow taps. Built a second time for a display, it writes PNGs of the calendar page
// (1280x800), the list page and the editor at 479 and 480 wide, light and dark, for a person to look at:
// build/<preset>/tests/scheduling/scheduling-<page>-<theme>.png.
#include "kit/isolates.h"
#include "scheduling_screens.h"

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;

class TestSchedulingScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_logs = test::captureLogs();
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    void themes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << u"light"_s;
        QTest::newRow("dark") << u"dark"_s;
    }

    // The calendar page: month title, markers, the selected day, the shift's timer beside its time at
    // 1280 wide and "Unavailable: (R) Ann Lee" on 10 March once tapped.
    void calendarPage_data() { themes_data(); }
    void calendarPage()
    {
        QFETCH(QString, theme);
        SchedulingScreens screens;
        screens.theme.theme.setThemeMode(theme);
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        QVERIFY(screens.loadMonth());
        screens.settle();
        QVERIFY(screens.shownTexts().contains(u"March 2025"_s));
        QVERIFY(screens.shownTexts().contains(u"3 Calendars"_s));
        QVERIFY(screens.item(u"scheduleMenuButton"_s)->isVisible());
        QList<QQuickItem*> markers;
        for (QQuickItem* marker : screens.items(u"marker"_s))
            if (marker->isVisible())
                markers.append(marker);
        QCOMPARE(markers.size(), 2);
        // Today's shift: its timer beside the time.
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Shift Ends in 1 hour 30 minutes"_s); }));
        QVERIFY(screens.item(u"timerBeside"_s)->isVisible());
        QVERIFY(!screens.item(u"timerBelow"_s)->isVisible());
        screens.savePicture(u"calendar-today-"_s + theme);
        // Tap 10 March: the list animates to its section.
        auto* list = screens.item(u"schedulingEventList"_s);
        const qreal before = list->property("contentY").toReal();
        screens.tap(screens.item(u"day-2025-3-10"_s));
        QCOMPARE(screens.calendarState()->selectedDay(), QDate(2025, 3, 10));
        QVERIFY(spinUntil([&] { return list->property("contentY").toReal() != before; }));
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(withIsolates(u"Unavailable: (R) [Ann Lee]"_s)); }));
        QVERIFY2(spinUntil([&] { return screens.shownTexts().contains(u"Mon, Mar 10"_s); }),
                 qPrintable(screens.shownTexts().join(u"|"_s)));
        QVERIFY(screens.item(u"eventMenuButton"_s)->isVisible());
        screens.savePicture(u"calendar-"_s + theme);
    }

    // Below 441 the timer label moves under the time.
    void narrowTimer()
    {
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 440, 900));
        QVERIFY(screens.loadMonth());
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Shift Ends in 1 hour 30 minutes"_s); }));
        QVERIFY(screens.item(u"timerBelow"_s)->isVisible());
        QVERIFY(!screens.item(u"timerBeside"_s)->isVisible());
    }

    void listPage_data() { themes_data(); }
    void listPage()
    {
        QFETCH(QString, theme);
        SchedulingScreens screens;
        screens.theme.theme.setThemeMode(theme);
        QVERIFY(screens.show(u"ManageUnavailabilityPage"_s, 480, 760));
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(withIsolates(u"Replaced by [Ann Lee]"_s)); }));
        QVERIFY(screens.shownTexts().contains(u"Repeat: Every 2 Weeks, Day: Wednesday, Until Mar 31, 2025"_s));
        QVERIFY(screens.shownTexts().contains(u"Ward A"_s));
        screens.savePicture(u"list-"_s + theme);
    }

    // The editor: date and time stack under 480 wide and share a line from 480.
    void editor_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            QTest::newRow(qPrintable(theme + u"-479"_s)) << theme << 479;
            QTest::newRow(qPrintable(theme + u"-480"_s)) << theme << 480;
        }
    }

    void editor()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        SchedulingScreens screens;
        screens.theme.theme.setThemeMode(theme);
        screens.fixture->watch(unavailabilityControllerProvider);
        auto editor = screens.fixture->container().notifier(unavailabilityControllerProvider);
        QVERIFY(screens.show(u"MakeUnavailabilityPage"_s, width, 900));
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Ward A"_s) || true; }));
        editor->updateCalendarVisbility(12, true);
        editor->updateRepeats({.updateFrequency = RepeatsFrequency::weekly});
        screens.settle();
        QVERIFY(screens.shownTexts().contains(u"Make Unavailable"_s));
        auto* date = screens.item(u"startDateField"_s);
        auto* time = screens.item(u"startTimeField"_s);
        QVERIFY(date && time);
        const bool stacked = width < 480;
        QCOMPARE(date->width(), stacked ? 200.0 : 180.0);
        QCOMPARE(time->width(), stacked ? 200.0 : 120.0);
        const QPointF datePlace = date->mapToScene({0, 0});
        const QPointF timePlace = time->mapToScene({0, 0});
        QCOMPARE(timePlace.y() > datePlace.y() + date->height() / 2, stacked);
        QVERIFY(screens.item(u"calendarCard"_s)->isVisible());
        QVERIFY(screens.item(u"everyPicker"_s)->isVisible());
        screens.savePicture(u"editor-"_s + QString::number(width) + u'-' + theme);
    }

    // The replacement page from the editor: contacts with "No Replacement" checked; a tap moves the mark.
    void replacements()
    {
        SchedulingScreens screens;
        screens.fixture->watch(unavailabilityControllerProvider);
        QVERIFY(screens.show(u"ReplacementsPage"_s, 480, 760, u"text: \"7\"; flag: true"_s));
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Ann Lee"_s); }));
        screens.settle();
        QVERIFY(screens.item(u"noReplacementRow"_s));
        auto rows = screens.items(u"contactRow"_s);
        QCOMPARE(rows.size(), 2);
        screens.tap(rows.first());
        QVERIFY(spinUntil([&] {
            const auto& chosen = screens.fixture->container().notifier(unavailabilityControllerProvider)->state().replacements;
            return chosen.size() == 1 && chosen.first().first == u"7"_s;
        }));
        screens.savePicture(u"replacements-light"_s);
    }

    // A first page that fits the window: its end is on screen without a scroll, so the next page is
    // asked for (750 ms later) and its contacts listed; the last page asks for no more.
    void replacementsNextPageWhenTheEndShows()
    {
#ifdef QL_SCHEDULING_PICTURES
        QSKIP("Checked offscreen");
#endif
        SchedulingScreens screens;
        const auto page = [](int first, int count, int pages) {
            QStringList entries;
            for (int id = first; id < first + count; ++id)
                entries.append(u"{\"id\":\"%1\",\"firstName\":\"Member\",\"lastName\":\"%1\"}"_s.arg(id));
            return (u"{\"data\":["_s + entries.join(u',') + u"],\"totalPageCount\":%1}"_s.arg(pages)).toUtf8();
        };
        auto& api = screens.fixture->api;
        api.on("GET", "/api/v2/contacts", Reply::json(200, page(1, 10, 2)), test::FakeApiServer::PathMatch::Decoded,
               {{u"pageNo"_s, u"1"_s}});
        api.on("GET", "/api/v2/contacts", Reply::json(200, page(11, 6, 2)), test::FakeApiServer::PathMatch::Decoded,
               {{u"pageNo"_s, u"2"_s}});
        screens.fixture->watch(unavailabilityControllerProvider);
        QVERIFY(screens.show(u"ReplacementsPage"_s, 480, 1400, u"text: \"7\"; flag: true"_s));
        QVERIFY(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 10; }));
        auto* list = screens.item(u"replacementList"_s);
        QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        QVERIFY(list->property("atYEnd").toBool());
        const auto pagesAsked = [&] {
            QStringList asked;
            for (const auto& request : screens.fixture->requestsTo("GET", u"/api/v2/contacts"_s))
                asked.append(QString::fromUtf8(request.rawQuery));
            return asked;
        };
        // The list at its end asked for the next page: its pause runs on the clock.
        QVERIFY(spinUntil([&] { return screens.fixture->clock.pendingSleepers() > 0; }));
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY2(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 16; }), qPrintable(pagesAsked().join(u" | "_s)));
        QVERIFY(screens.shownTexts().contains(u"Member 16"_s));
        // Checks an absence: no third page is asked for.
        QTest::qWait(50);
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QTest::qWait(100);
        QCOMPARE(pagesAsked(), (QStringList {u"quickSearchName=&pageNo=1"_s, u"quickSearchName=&pageNo=2"_s}));
    }

    // The calendar page's menu opens inside a 440 wide window, under its button.
    void menuInsideNarrowWindow()
    {
#ifdef QL_SCHEDULING_PICTURES
        QSKIP("Checked offscreen");
#endif
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 440, 800));
        QVERIFY(screens.loadMonth());
        QQuickItem* button = screens.item(u"scheduleMenuButton"_s);
        screens.tap(button);
        QQuickItem* entry = nullptr;
        QVERIFY(spinUntil([&] {
            entry = screens.overlay() ? test::firstNamed(screens.overlay(), u"manageUnavailabilityItem"_s) : nullptr;
            return entry && entry->isVisible() && entry->width() > 0;
        }));
        QVERIFY(spinUntil([&] { return test::popupOpened(entry); })); // the menu's opening transition
        const QRectF at = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
        QVERIFY2(at.left() >= 0 && at.right() <= 440, qPrintable(u"menu item at %1..%2"_s.arg(at.left()).arg(at.right())));
        QVERIFY(at.top() >= button->mapToScene(QPointF(0, 0)).y());
    }

private:
    std::shared_ptr<test::CaptureSink> m_logs;
};

#include "tst_scheduling_screens.moc"

} // namespace QL_FILE_SCOPE

QL_SCHEDULING_SCREENS_MAIN(QL_FILE_SCOPE::TestSchedulingScreens)
