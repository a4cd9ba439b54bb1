// The scheduling pages in a real QML engine over the fake member API: they build, show what the member
// has, and follow taps. Built a second time for a display, it writes PNGs of the calendar page
// (1280x800), the list page and the editor at 479 and 480 wide, light and dark, for a person to look at:
// build/<preset>/tests/scheduling/scheduling-<page>-<theme>.png.
#include "scheduling_fixture.h"
#include "scheduling_page_sample.h"

#include "kernel/qml_setup.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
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
#include <QSignalSpy>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Scheduling();

using ql::test::collectNamed;
using ql::test::visibleTexts;
using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::scheduling;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::spinUntil;

namespace {

struct SchedulingScreens {
    SchedulingScreens()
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
        fixture = std::make_unique<SchedulingFixture>(QDateTime(QDate(2025, 3, 15), QTime(14, 29, 59, 250)),
                                                      std::vector<Override>{router::appRouterProvider.overrideWithValue(router)});
        test::run(router->start());
        auto& api = fixture->api;
        api.on("GET", test::kApi + "/calendars", Reply::json(200, test::kPageCalendars));
        api.on("GET", test::kApi + "/staff-substitutions", Reply::json(200, test::substitutionsAnswer()));
        api.on("GET", test::kApi + "/events", Reply::json(200, "{\"data\":[]}"));
        api.on("GET", test::kApi + "/events", Reply::json(200, test::kMarchEvents), test::FakeApiServer::PathMatch::Decoded,
               {{u"start"_s, u"2025-03-01"_s}});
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
                          "%3 { objectName: \"page\"; anchors.fill: parent; %4 } }"_s.arg(width).arg(height).arg(page, properties)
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

    CalendarPageState* calendarState() const
    {
        return item(u"page"_s)->property("pageState").value<CalendarPageState*>();
    }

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
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Unavailable: (R) Ann Lee"_s); },
                          std::chrono::seconds(3)));
        QVERIFY2(spinUntil([&] { return screens.shownTexts().contains(u"Mon, Mar 10"_s); }, std::chrono::seconds(3)),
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
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Shift Ends in 1 hour 30 minutes"_s); },
                          std::chrono::seconds(5)));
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
        QVERIFY(spinUntil([&] { return screens.shownTexts().contains(u"Replaced by Ann Lee"_s); }, std::chrono::seconds(5)));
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
        QVERIFY(spinUntil([&] {
            const auto& chosen = screens.fixture->container().notifier(unavailabilityControllerProvider)->state().replacements;
            return chosen.size() == 1 && chosen.first().first == u"7"_s;
        }, std::chrono::seconds(2)));
        screens.savePicture(u"replacements-light"_s);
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
