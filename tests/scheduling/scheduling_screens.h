/*
 * Puts one scheduling page into an application window and lets a test drive it by taps, reading it
 * back by object name. The constructor prepares the router, the API answers, the organisation
 * names and the session settings, then hands router and container to the QML side through global
 * setters. show() builds a fresh engine and window over that container, and the item, text, tap
 * and picture helpers read that window, so it has to succeed first. loadMonth() follows show()
 * because the event request waits on the fake clock. Teardown goes from the window back to the
 * fixture, so no page outlives the state it reads.
 */
#pragma once

// The scheduling pages in a real QML engine over the fake member API (tests/scheduling's screen tests):
// a window with one page, the router and the scheduling container, and helpers to tap, settle and save
// a picture (PNGs only in a build with QL_SCHEDULING_PICTURES, under a display).

#include "scheduling_fixture.h"
#include "scheduling_page_sample.h"

#include "kernel/qml_setup.h"
#include "kit/keyboard_and_mirroring.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "kit/text_overlaps.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "ui/mobile/scheduling/calendar_list.h"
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

// Qt generates one such function per QML module, named after the module's URI. They are declared
// at global scope because a declaration inside a namespace would name a different function and
// fail to link.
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

namespace scheduling_screens {

/// A shift from 08:00 to 16:00 (local wall time) on every day from `first` to `last` but `free`.
inline QByteArray dailyShifts(QDate first, QDate last, QDate free)
{
    QStringList entries;
    // Both ends are included: 1 to 3 March with 2 March free gives s2025-03-01 and s2025-03-03. A
    // null `free` equals no day, so every day gets a shift, and `first` after `last` leaves the
    // data array empty.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day == free)
            continue;
        const QString date = day.toString(Qt::ISODate);
        // A single arg() replaces every %1, so the id, the start and the end share the date and
        // each id stays unique.
        entries.append(u"{\"id\":\"s%1\",\"type\":\"shift\",\"shiftScheduleName\":\"Day shift\",\"calendarId\":12,"
                       "\"calendarName\":\"Ward A\",\"start\":\"%1T08:00:00\",\"end\":\"%1T16:00:00\"}"_s.arg(date));
    }
    return (u"{\"data\":["_s + entries.join(u',') + u"]}"_s).toUtf8();
}

struct SchedulingScreens {
    /// `events`, when given, answers every event request (else March's sample and empty months).
    explicit SchedulingScreens(QDateTime now = QDateTime(QDate(2025, 3, 15), QTime(14, 29, 59, 250)), QByteArray events = {})
    {
        // The static runs the registration once per process, however many test functions build
        // this object.
        static const bool registered = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_Router();
            qml_register_types_Quillorane_Scheduling();
            return true;
        }();
        Q_UNUSED(registered);
        // Made before the fixture, because the container's router override takes a copy of this
        // pointer.
        router = std::make_shared<router::AppRouter>(router::appRoutes(), u"/calendar"_s);
        // 14:30 once the month has been asked for (750 ms after opening).
        fixture = std::make_unique<SchedulingFixture>(
            std::move(now), std::vector<Override> {router::appRouterProvider.overrideWithValue(router)});
        test::run(router->start());
        auto& api = fixture->api;
        api.on("GET", test::kApi + "/calendars", Reply::json(200, test::kPageCalendars));
        api.on("GET", test::kApi + "/staff-substitutions", Reply::json(200, test::substitutionsAnswer()));
        if (!events.isEmpty()) {
            // No query condition here: the same entries come back whichever month is asked for.
            api.on("GET", test::kApi + "/events", Reply::json(200, events));
        } else {
            // The general answer has no entries; the second one applies to a query with
            // start=2025-03-01. Paging to another month therefore shows an empty one.
            api.on("GET", test::kApi + "/events", Reply::json(200, "{\"data\":[]}"));
            api.on("GET", test::kApi + "/events", Reply::json(200, test::kMarchEvents), test::FakeApiServer::PathMatch::Decoded,
                   {{u"start"_s, u"2025-03-01"_s}});
        }
        // Contact 77 is the Ann Lee who replaces in entry 41 of the sample, and 78 is a second
        // person to pick. The ids are texts here but numbers in the sample's included contacts.
        // One page in total, so there is no further page to fetch.
        api.on("GET", "/api/v2/contacts",
               Reply::json(200, "{\"data\":[{\"id\":\"77\",\"firstName\":\"Ann\",\"lastName\":\"Lee\"},"
                                "{\"id\":\"78\",\"firstName\":\"Bo\",\"lastName\":\"Chen\"}],\"totalPageCount\":1}"));
        // The ids are the two organisations that the calendars of kPageCalendars belong to.
        fixture->storeOrganizations({{7, u"Northwind"_s}, {9, u"Southgate"_s}});
        rest::QLOrganizationSettingsDto settings;
        settings.enableScheduling = true;
        settings.enableSelfServiceReplacement = true;
        // The session manager comes from an asynchronous provider, so run() waits for it. Both
        // settings are in place before show() can build a page.
        auto manager = test::run(fixture->container().future(session::sessionManagerProvider));
        test::run(manager->setOrgSettings(settings));
        // Both setters get plain pointers to objects owned by this struct, which is why the
        // destructor clears them.
        router::AppRouter::setInstance(router.get());
        setQmlProviderContainer(&fixture->container());
    }

    ~SchedulingScreens()
    {
        // The window was created by the engine, so it goes first. The global pointers are cleared
        // while router and container still exist, and the fixture with its container goes last.
        window.reset();
        engine.reset();
        setQmlProviderContainer(nullptr);
        router::AppRouter::setInstance(nullptr);
        fixture.reset();
    }

    bool show(const QString& page, int width, int height, const QString& properties = {})
    {
        // On a second call the old window must go before the assignment below destroys the engine
        // it came from.
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        QQmlComponent component(engine.get());
        // `page` is a QML type name and `properties` is QML text for its body. Width and height
        // fill %1 and %2 in turn; the last arg() takes both strings in one pass, so a % sequence
        // inside `page` is not filled by `properties`.
        component.setData(u"import QtQuick\nimport QtQuick.Controls\nimport Quillorane.UiToolkit\nimport Quillorane.Scheduling\n"
                          "ApplicationWindow { width: %1; height: %2; visible: true; color: QLTheme.theme.colors.background\n"
                          "%3 { objectName: \"page\"; anchors.fill: parent; %4 } }"_s.arg(width)
                              .arg(height)
                              .arg(page, properties)
                              .toUtf8(),
                          QUrl(u"qrc:/tst_scheduling/Harness.qml"_s));
        // create() returns null when the text does not compile, for example on an unknown page
        // type or property, and the warning then says which.
        QObject* made = component.create();
        if (!made) {
            qWarning() << component.errorString();
            return false;
        }
        // The caller owns what create() returns, so the window passes to the unique_ptr and
        // outlives the local component.
        window.reset(qobject_cast<QQuickWindow*>(made));
        // The order matters: item() reads the window, so the null check comes first. Exposure is
        // awaited because frames are drawn only for an exposed window.
        return window && item(u"page"_s) && QTest::qWaitForWindowExposed(window.get(), ql::test::patienceMs());
    }

    QQuickItem* item(const QString& name) const
    {
        // Needs a window from show(). Where several items share a name, the first one collected is
        // returned; an absent name gives null.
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
        // Matched by class name, since Qt has no public header for this type. Null when the window
        // has no such layer.
        for (QQuickItem* layer : window->contentItem()->childItems())
            if (layer->inherits("QQuickOverlay"))
                return layer;
        return nullptr;
    }

    void settle()
    {
        // The spy is set up before the update is asked for, so the frame cannot be missed. The
        // wait ends after at most a second, and a frame that never comes is not a failure.
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        drawn.wait(1000);
    }

    void tap(QQuickItem* target)
    {
        // QVERIFY returns from this helper only: the test is marked as failed, but its function
        // runs on.
        QVERIFY(target);
        // A pending layout is done with the frame, so the position read next is the one on screen.
        settle();
        // The middle in window coordinates: an unscaled item of 100 by 40 at (20, 60) is clicked
        // at (70, 80).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }

    // The page has to be shown, as the item is used unchecked. A property of another type gives
    // null.
    CalendarPageState* calendarState() const { return item(u"page"_s)->property("pageState").value<CalendarPageState*>(); }

    /// The day list's section title of `day`: what its sticky label reads while the day is at the top.
    QString dayTitle(QDate day) const
    {
        // Relies on the day model's rows being in the same order as the dates in the events state,
        // so that one index serves both.
        const auto index = fixture->container().notifier(schedulingEventsProvider)->state().indexToDateTime().indexOf(day);
        QAbstractListModel* days = calendarState()->days();
        return days->data(days->index(static_cast<int>(index)), CalendarDayModel::TitleRole).toString();
    }

    /// Waits until the day list has come to rest with `day` at its top: the move to a picked day is
    /// animated, and until it lands the rows slide under the sticky label.
    bool listLandedOn(QDate day) const
    {
        // The section title alone is not enough, since the day may pass the top during the move.
        // Both movement flags must be down as well. A missing list gives false at once, without
        // waiting.
        QQuickItem* list = item(u"schedulingEventList"_s);
        return list && spinUntil([&] {
                   return list->property("currentSection").toString() == dayTitle(day) && !list->property("programMove").toBool()
                          && !list->property("moving").toBool();
               });
    }

    /// Lets the month's events arrive (the debounce is on the fake clock).
    bool loadMonth()
    {
        // The clock moves only after the opening load has ended. The 750 ms then take the default
        // start of 14:29:59.250 to exactly 14:30:00. The marker awaited is the sample's shift on
        // 15 March 2025, so events passed to the constructor need an entry on that day too, or
        // this times out and returns false.
        if (!spinUntil([&] { return !calendarState()->loading(); }))
            return false;
        fixture->clock.advance(std::chrono::milliseconds(750));
        return spinUntil([&] { return calendarState()->hasMarker(2025, 3, 15) && !calendarState()->loading(); });
    }

    void savePicture(const QString& name)
    {
#ifdef QL_SCHEDULING_PICTURES
        QTest::qWait(300); // fonts and vector images settle; the picture is for a person to look at
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QStringLiteral(QL_BINARY_DIR) + u"/tests/scheduling/scheduling-"_s + name + u".png"_s));
#else
        // Without the picture build this does nothing, so tests can call it unconditionally.
        Q_UNUSED(name);
#endif
    }

    // Members are destroyed in reverse order, which also puts the window before the engine, and
    // the engine before the fixture and the router.
    test::QmlTestTheme theme;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<SchedulingFixture> fixture;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace scheduling_screens

using namespace scheduling_screens;

/// The main of a scheduling screen test. Built for pictures (QL_SCHEDULING_PICTURES) it needs an X display and
/// skips (77) without one.
#ifdef QL_SCHEDULING_PICTURES
#define QL_SCHEDULING_NEEDS_DISPLAY(statement)                                                                                   \
    do {                                                                                                                         \
        statement;                                                                                                               \
    } while (false)
#else
// Drops the statement, so in an ordinary build main checks for no display and runs on whatever
// platform Qt picks.
#define QL_SCHEDULING_NEEDS_DISPLAY(statement)                                                                                   \
    do {                                                                                                                         \
    } while (false)
#endif
// DISPLAY is checked before the application is made, because Qt aborts in that constructor when it
// cannot load a platform. The platform's name is known only afterwards, hence the second check.
#define QL_SCHEDULING_SCREENS_MAIN(TestClass)                                                                                    \
    int main(int argc, char* argv[])                                                                                             \
    {                                                                                                                            \
        QL_SCHEDULING_NEEDS_DISPLAY(if (qEnvironmentVariableIsEmpty("DISPLAY")) return 77);                                      \
        QGuiApplication app(argc, argv);                                                                                         \
        QL_SCHEDULING_NEEDS_DISPLAY(if (QGuiApplication::platformName() != u"xcb") return 77);                                   \
        TestClass test;                                                                                                          \
        return QTest::qExec(&test, argc, argv);                                                                                  \
    }
