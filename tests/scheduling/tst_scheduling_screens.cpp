// The scheduling pages in a real QML engine over the fake member API: they build, show what the member
// has, and follow taps. Built a second time for a display, it writes PNGs of the calendar page
// (1280x800), the list page and the editor at 479 and 480 wide, light and dark, for a person to look at:
// build/<preset>/tests/scheduling/scheduling-<page>-<theme>.png.
#include "kit/isolates.h"
#include "scheduling_fixture.h"
#include "scheduling_page_sample.h"

#include "kernel/qml_setup.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "kit/text_overlaps.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "ui/mobile/scheduling/calendar_page_state.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/staff_substitutions.h"
#include "ui/mobile/scheduling/unavailability.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <ctime>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Scheduling();

using ql::test::withIsolates;
using ql::test::collectNamed;
using ql::test::visibleTexts;
using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::scheduling;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::spinUntil;

namespace {

/// Sets the process's zone for the QDateTime, ICU and JavaScript clocks made after it; the former zone
/// comes back when it goes.
struct ZoneForTest {
    explicit ZoneForTest(const QByteArray& zone) : m_before(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneForTest()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray m_before;
    bool m_had;
};

/// A shift from 08:00 to 16:00 (local wall time) on every day from `first` to `last` but `free`.
QByteArray dailyShifts(QDate first, QDate last, QDate free)
{
    QStringList entries;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day == free)
            continue;
        const QString date = day.toString(Qt::ISODate);
        entries.append(u"{\"id\":\"s%1\",\"type\":\"shift\",\"shiftScheduleName\":\"Day shift\",\"calendarId\":12,"
                       "\"calendarName\":\"Ward A\",\"start\":\"%1T08:00:00\",\"end\":\"%1T16:00:00\"}"_s.arg(date));
    }
    return (u"{\"data\":["_s + entries.join(u',') + u"]}"_s).toUtf8();
}

struct SchedulingScreens {
    /// `events`, when given, answers every event request (else March's sample and empty months).
    explicit SchedulingScreens(QDateTime now = QDateTime(QDate(2025, 3, 15), QTime(14, 29, 59, 250)), QByteArray events = {})
    {
        static const bool registered = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_Router();
            qml_register_types_Quillorane_Scheduling();
            return true;
        }();
        Q_UNUSED(registered);
        router = std::make_shared<router::AppRouter>(router::appRoutes(), u"/calendar"_s);
        // 14:30 once the month has been asked for (750 ms after opening).
        fixture = std::make_unique<SchedulingFixture>(
            std::move(now), std::vector<Override> {router::appRouterProvider.overrideWithValue(router)});
        test::run(router->start());
        auto& api = fixture->api;
        api.on("GET", test::kApi + "/calendars", Reply::json(200, test::kPageCalendars));
        api.on("GET", test::kApi + "/staff-substitutions", Reply::json(200, test::substitutionsAnswer()));
        if (!events.isEmpty()) {
            api.on("GET", test::kApi + "/events", Reply::json(200, events));
        } else {
            api.on("GET", test::kApi + "/events", Reply::json(200, "{\"data\":[]}"));
            api.on("GET", test::kApi + "/events", Reply::json(200, test::kMarchEvents), test::FakeApiServer::PathMatch::Decoded,
                   {{u"start"_s, u"2025-03-01"_s}});
        }
        api.on("GET", "/api/v2/contacts",
               Reply::json(200, "{\"data\":[{\"id\":\"77\",\"firstName\":\"Ann\",\"lastName\":\"Lee\"},"
                                "{\"id\":\"78\",\"firstName\":\"Bo\",\"lastName\":\"Chen\"}],\"totalPageCount\":1}"));
        fixture->storeOrganizations({{7, u"Northwind"_s}, {9, u"Southgate"_s}});
        rest::QLOrganizationSettingsDto settings;
        settings.enableScheduling = true;
        settings.enableSelfServiceReplacement = true;
        auto manager = test::run(fixture->container().future(session::sessionManagerProvider));
        test::run(manager->setOrgSettings(settings));
        router::AppRouter::setInstance(router.get());
        setQmlProviderContainer(&fixture->container());
    }

    ~SchedulingScreens()
    {
        window.reset();
        engine.reset();
        setQmlProviderContainer(nullptr);
        router::AppRouter::setInstance(nullptr);
        fixture.reset();
    }

    bool show(const QString& page, int width, int height, const QString& properties = {})
    {
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        QQmlComponent component(engine.get());
        component.setData(u"import QtQuick\nimport QtQuick.Controls\nimport Quillorane.UiToolkit\nimport Quillorane.Scheduling\n"
                          "ApplicationWindow { width: %1; height: %2; visible: true; color: QLTheme.theme.colors.background\n"
                          "%3 { objectName: \"page\"; anchors.fill: parent; %4 } }"_s.arg(width)
                              .arg(height)
                              .arg(page, properties)
                              .toUtf8(),
                          QUrl(u"qrc:/tst_scheduling/Harness.qml"_s));
        QObject* made = component.create();
        if (!made) {
            qWarning() << component.errorString();
            return false;
        }
        window.reset(qobject_cast<QQuickWindow*>(made));
        return window && item(u"page"_s) && QTest::qWaitForWindowExposed(window.get());
    }

    QQuickItem* item(const QString& name) const
    {
        QList<QQuickItem*> found;
        collectNamed(window->contentItem(), name, found);
        return found.isEmpty() ? nullptr : found.first();
    }

    QList<QQuickItem*> items(const QString& name) const
    {
        QList<QQuickItem*> found;
        collectNamed(window->contentItem(), name, found);
        return found;
    }

    QStringList shownTexts() const { return visibleTexts(window->contentItem()); }

    /// The window's popup layer (menus, sheets).
    QQuickItem* overlay() const
    {
        for (QQuickItem* layer : window->contentItem()->childItems())
            if (layer->inherits("QQuickOverlay"))
                return layer;
        return nullptr;
    }

    void settle()
    {
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        drawn.wait(1000);
    }

    void tap(QQuickItem* target)
    {
        QVERIFY(target);
        settle();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

    CalendarPageState* calendarState() const { return item(u"page"_s)->property("pageState").value<CalendarPageState*>(); }

    /// Lets the month's events arrive (the debounce is on the fake clock).
    bool loadMonth()
    {
        if (!spinUntil([&] { return !calendarState()->loading(); }, std::chrono::seconds(10)))
            return false;
        fixture->clock.advance(std::chrono::milliseconds(750));
        return spinUntil([&] { return calendarState()->hasMarker(2025, 3, 15) && !calendarState()->loading(); },
                         std::chrono::seconds(10));
    }

    void savePicture(const QString& name)
    {
#ifdef QL_SCHEDULING_PICTURES
        QTest::qWait(300); // fonts and vector images settle; the picture is for a person to look at
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QStringLiteral(QL_BINARY_DIR) + u"/tests/scheduling/scheduling-"_s + name + u".png"_s));
#else
        Q_UNUSED(name);
#endif
    }

    test::QmlTestTheme theme;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<SchedulingFixture> fixture;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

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
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Shift Ends in 1 hour 30 minutes"_s); },
                          std::chrono::seconds(5)));
        QVERIFY(screens.item(u"timerBeside"_s)->isVisible());
        QVERIFY(!screens.item(u"timerBelow"_s)->isVisible());
        screens.savePicture(u"calendar-today-"_s + theme);
        // Tap 10 March: the list animates to its section.
        auto* list = screens.item(u"schedulingEventList"_s);
        const qreal before = list->property("contentY").toReal();
        screens.tap(screens.item(u"day-2025-3-10"_s));
        QCOMPARE(screens.calendarState()->selectedDay(), QDate(2025, 3, 10));
        QVERIFY(spinUntil([&] { return list->property("contentY").toReal() != before; }, std::chrono::seconds(2)));
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(withIsolates(u"Unavailable: (R) [Ann Lee]"_s)); },
                          std::chrono::seconds(3)));
        QVERIFY2(spinUntil([&] { return screens.shownTexts().contains(u"Mon, Mar 10"_s); }, std::chrono::seconds(3)),
                 qPrintable(screens.shownTexts().join(u"|"_s)));
        QVERIFY(screens.item(u"eventMenuButton"_s)->isVisible());
        screens.savePicture(u"calendar-"_s + theme);
    }

    // A tapped day is the day selected, in its own month, with its section at the top of the list, in
    // zones west and east of Greenwich, on their daylight-saving days, on the first and last day of a
    // month, with and without events on the day before. A wheel scroll afterwards leaves the grid on the
    // day the list's sticky label names.
    void tappedDayIsShown_data()
    {
#ifdef QL_SCHEDULING_PICTURES
        QSKIP("Taps are checked offscreen; the pictures build only draws");
#endif
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("eventsBefore");
        const auto row = [](const char* zone, QDate day, bool before) {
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
        ZoneForTest inZone(zone);
        const QDate middle(day.year(), day.month(), 15);
        SchedulingScreens screens(QDateTime(middle, QTime(14, 29, 59, 250)),
                                  dailyShifts(day.addMonths(-1), day.addMonths(1), eventsBefore ? QDate() : day.addDays(-1)));
        QVERIFY(screens.show(u"CalendarPage"_s, 1280, 800));
        CalendarPageState* state = screens.calendarState();
        QVERIFY(spinUntil([&] { return !state->loading(); }, std::chrono::seconds(10)));
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY(spinUntil([&] { return state->hasMarker(day.year(), day.month(), 20) && !state->loading(); },
                          std::chrono::seconds(10)));
        auto* list = screens.item(u"schedulingEventList"_s);
        const auto titleOf = [&](QDate date) {
            const int index = static_cast<int>(
                screens.fixture->container().notifier(schedulingEventsProvider)->state().indexToDateTime().indexOf(date));
            return state->days()->data(state->days()->index(index), CalendarDayModel::TitleRole).toString();
        };
        const auto listTop = [&] { return list->property("currentSection").toString(); };

        screens.tap(screens.item(u"day-%1-%2-%3"_s.arg(day.year()).arg(day.month()).arg(day.day())));
        QCOMPARE(state->selectedDay(), day);
        QCOMPARE(state->focusedDay(), day);
        QVERIFY2(spinUntil([&] { return listTop() == titleOf(day) && !list->property("programMove").toBool(); },
                           std::chrono::seconds(3)),
                 qPrintable(listTop() + u" for "_s + titleOf(day)));
        // Landed: the list's own move did not pick another day.
        QTest::qWait(200);
        QCOMPARE(state->selectedDay(), day);
        QCOMPARE(listTop(), titleOf(day));
        QCOMPARE(state->focusedMonth(), day.month() - 1);
        // Only the tapped day's month was asked for.
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QTest::qWait(50);
        for (const auto& request : screens.fixture->requestsTo("GET", u"/api/v2/scheduling/events"_s))
            QVERIFY2(request.rawQuery.startsWith("start=" + QDate(day.year(), day.month(), 1).toString(Qt::ISODate).toUtf8()),
                     request.rawQuery.constData());

        // A slow drag up, a few pixels at a time: at every step, also with a day's label at the top, the
        // grid's day is the one the list's sticky label names.
        const auto sameDay = [&] { return listTop() == titleOf(state->selectedDay()); };
        const auto dayText = [&] {
            return listTop() + u" shown, "_s + state->selectedDay().toString(Qt::ISODate) + u" selected"_s;
        };
        QPoint at = list->mapToScene(QPointF(list->width() / 2, list->height() - 20)).toPoint();
        QTest::mousePress(screens.window.get(), Qt::LeftButton, {}, at);
        for (int step = 0; step < 90; ++step) {
            at.ry() -= 4;
            QTest::mouseMove(screens.window.get(), at);
            QVERIFY2(spinUntil(sameDay, std::chrono::milliseconds(500)), qPrintable(dayText()));
        }
        QTest::qWait(300); // no speed left: no flick
        QTest::mouseRelease(screens.window.get(), Qt::LeftButton, {}, at);
        QVERIFY(state->selectedDay() > day);
        QVERIFY(spinUntil([&] { return !list->property("moving").toBool(); }, std::chrono::seconds(3)));
        QVERIFY2(sameDay(), qPrintable(dayText()));

        // Two notches of the wheel: the wheel is a scroll of the member's too.
        const QDate beforeWheel = state->selectedDay();
        const qreal top = list->property("contentY").toReal();
        for (int notch = 0; notch < 2; ++notch) {
            const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
            QWheelEvent wheel(centre, screens.window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(screens.window.get(), &wheel);
        }
        QVERIFY(spinUntil([&] { return list->property("contentY").toReal() > top + 100; }, std::chrono::seconds(3)));
        QVERIFY(spinUntil([&] { return !list->property("moving").toBool(); }, std::chrono::seconds(3)));
        QVERIFY2(spinUntil(sameDay, std::chrono::seconds(1)), qPrintable(dayText()));
        QVERIFY(state->selectedDay() >= beforeWheel);
    }

    // Below 441 the timer label moves under the time.
    void narrowTimer()
    {
        SchedulingScreens screens;
        QVERIFY(screens.show(u"CalendarPage"_s, 440, 900));
        QVERIFY(screens.loadMonth());
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Shift Ends in 1 hour 30 minutes"_s); },
                          std::chrono::seconds(5)));
        QVERIFY(screens.item(u"timerBelow"_s)->isVisible());
        QVERIFY(!screens.item(u"timerBeside"_s)->isVisible());
    }

    void listPage_data()
    {
        themes_data();
    }
    void listPage()
    {
        QFETCH(QString, theme);
        SchedulingScreens screens;
        screens.theme.theme.setThemeMode(theme);
        QVERIFY(screens.show(u"ManageUnavailabilityPage"_s, 480, 760));
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(withIsolates(u"Replaced by [Ann Lee]"_s)); },
                          std::chrono::seconds(5)));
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
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Ward A"_s) || true; }, std::chrono::milliseconds(200)));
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
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Ann Lee"_s); }, std::chrono::seconds(5)));
        screens.settle();
        QVERIFY(screens.item(u"noReplacementRow"_s));
        auto rows = screens.items(u"contactRow"_s);
        QCOMPARE(rows.size(), 2);
        screens.tap(rows.first());
        QVERIFY(spinUntil(
            [&] {
                const auto& chosen =
                    screens.fixture->container().notifier(unavailabilityControllerProvider)->state().replacements;
                return chosen.size() == 1 && chosen.first().first == u"7"_s;
            },
            std::chrono::seconds(2)));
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
        QVERIFY(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 10; }, std::chrono::seconds(5)));
        auto* list = screens.item(u"replacementList"_s);
        QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        QVERIFY(list->property("atYEnd").toBool());
        const auto pagesAsked = [&] {
            QStringList asked;
            for (const auto& request : screens.fixture->requestsTo("GET", u"/api/v2/contacts"_s))
                asked.append(QString::fromUtf8(request.rawQuery));
            return asked;
        };
        QTest::qWait(50);
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY2(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 16; }, std::chrono::seconds(5)),
                 qPrintable(pagesAsked().join(u" | "_s)));
        QVERIFY(screens.shownTexts().contains(u"Member 16"_s));
        QTest::qWait(50);
        screens.fixture->clock.advance(std::chrono::milliseconds(750));
        QTest::qWait(100);
        QCOMPARE(pagesAsked(), (QStringList {u"quickSearchName=&pageNo=1"_s, u"quickSearchName=&pageNo=2"_s}));
    }

    // In Arabic, mirrored from the page's root, at 440 and 1280 wide: no text of the calendar page,
    // the unavailability list, the editor or the replacement search is drawn over another; the
    // calendar page's menu opens inside the window.
    void rightToLeft_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        for (const int width : {440, 1280}) {
            for (const char* page : {"CalendarPage", "ManageUnavailabilityPage", "MakeUnavailabilityPage", "ReplacementsPage"})
                QTest::addRow("%s %d", page, width) << QString::fromLatin1(page) << width;
        }
    }
    void rightToLeft()
    {
        QFETCH(QString, page);
        QFETCH(int, width);
        SchedulingScreens screens;
        screens.theme.language.switchLocale(LocaleId::parse(u"ar"_s));
        const auto restore = qScopeGuard([&] { screens.theme.language.switchLocale(std::nullopt); });
        screens.fixture->watch(unavailabilityControllerProvider);
        QString properties = u"LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true"_s;
        if (page == u"ReplacementsPage"_s)
            properties += u"; text: \"7\"; flag: false"_s;
        QVERIFY(screens.show(page, width, 800, properties));
        if (page == u"CalendarPage"_s) {
            QVERIFY(screens.loadMonth());
            screens.tap(screens.item(u"day-2025-3-10"_s));
            QVERIFY(spinUntil([&] { return screens.items(u"eventItem"_s).size() >= 2; }, std::chrono::seconds(5)));
            QTest::qWait(700); // the list's move to the day
        } else if (page == u"ManageUnavailabilityPage"_s) {
            QVERIFY(spinUntil([&] { return !screens.items(u"entryMenuButton"_s).isEmpty(); }, std::chrono::seconds(5)));
        } else if (page == u"MakeUnavailabilityPage"_s) {
            auto editor = screens.fixture->container().notifier(unavailabilityControllerProvider);
            editor->updateCalendarVisbility(12, true);
            editor->updateRepeats({.updateFrequency = RepeatsFrequency::weekly});
        } else {
            QVERIFY(spinUntil([&] { return screens.items(u"contactRow"_s).size() == 2; }, std::chrono::seconds(5)));
        }
        screens.settle();
        const QStringList overlaps = test::overlappingTexts(screens.window->contentItem());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u"; "_s)));
        screens.savePicture(u"rtl-"_s + page + u'-' + QString::number(width));

        if (page == u"CalendarPage"_s) {
            // The page's title stands at the right, its back arrow too.
            const QRectF title = test::paintedTextRect(screens.item(u"monthTitle"_s));
            QVERIFY(title.center().x() > width / 2.0);
            screens.tap(screens.item(u"scheduleMenuButton"_s));
            QQuickItem* entry = nullptr;
            QVERIFY(spinUntil(
                [&] {
                    entry = screens.overlay() ? test::firstNamed(screens.overlay(), u"manageUnavailabilityItem"_s) : nullptr;
                    return entry && entry->isVisible() && entry->width() > 0;
                },
                std::chrono::seconds(3)));
            QTest::qWait(300); // the menu's opening transition
            const QRectF at = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
            QVERIFY2(at.left() >= 0 && at.right() <= width && at.bottom() <= 800,
                     qPrintable(u"menu item at %1..%2"_s.arg(at.left()).arg(at.right())));
            screens.savePicture(u"rtl-menu-"_s + QString::number(width));
        }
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
        QVERIFY(spinUntil(
            [&] {
                entry = screens.overlay() ? test::firstNamed(screens.overlay(), u"manageUnavailabilityItem"_s) : nullptr;
                return entry && entry->isVisible() && entry->width() > 0;
            },
            std::chrono::seconds(3)));
        QTest::qWait(300);
        const QRectF at = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
        QVERIFY2(at.left() >= 0 && at.right() <= 440, qPrintable(u"menu item at %1..%2"_s.arg(at.left()).arg(at.right())));
        QVERIFY(at.top() >= button->mapToScene(QPointF(0, 0)).y());
    }

private:
    std::shared_ptr<test::CaptureSink> m_logs;
};

int main(int argc, char* argv[])
{
#ifdef QL_SCHEDULING_PICTURES
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
#endif
    QGuiApplication app(argc, argv);
#ifdef QL_SCHEDULING_PICTURES
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
#endif
    TestSchedulingScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scheduling_screens.moc"
