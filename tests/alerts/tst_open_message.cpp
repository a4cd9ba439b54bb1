// Opening one alert through the program's opener: the inbox road (home, communications tab, selection,
// refresh) and the window steps around it (leaving an emergency window, full screen for an imminent
// threat, bringing the window forward for any other alert).
#undef QT_NO_CAST_FROM_ASCII

#include "core/services/service_hooks.h"
#include "inbox_fixture.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform/tray/fake_tray_service.h"
#include "platform/window_manager/fake_window_manager.h"
#include "router/navigation_state.h"
#include "startup/open_message_handler.h"
#include "ui/desktop/desktop_manager.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::app::OpenOptions;
using ql::test::Reply;

namespace {

const QByteArray kList = "/api/v2/notifications/messages";

/// An inbox run with the window and tray faked and the program's own opener (the provider's default);
/// the window's calls and the router's locations share one journal, so their order shows.
struct OpenRun {
    // The order here matters: the fakes are linked before the run is built around them, and the
    // location hook comes last, so the locations passed during sign-in and desktop setup are not
    // written to the journal.
    OpenRun()
    {
        // The tray fake is handed a plain pointer into the window fake's call list, so the window
        // has to live as long as the tray may still write.
        tray->journal = &window->calls;
        window->becomeReady();
        run = std::make_unique<ql::test::InboxRun>(std::vector<ql::Override> {
            ql::platform::windowManagerProvider.overrideWithValue(window),
            ql::platform::trayServiceProvider.overrideWithValue(tray),
            ql::services::safetyActivityProvider.overrideWithValue({[] { return false; }, [] { return false; }}),
        });
        run->server->on("GET", kList, Reply::json(200, ql::test::alertsJson({ql::test::alertJson(u"m1"_s, 10)})));
        run->signIn();
        ql::test::run(run->container().read(ql::desktop::desktopManagerProvider)->configure());
        // The lambda holds this, so an OpenRun must stay where it was built; the tests keep it as
        // a local and never move it.
        QObject::connect(run->router.get(), &ql::router::AppRouter::locationChanged, run->router.get(),
                         [this] { window->calls << u"at "_s + run->router->location(); });
    }

    int listLoads() const { return run->listTargets().size(); }

    // Members are destroyed in reverse order, so the run, with its router and container, goes
    // before the fakes whose journal it writes to.
    std::shared_ptr<ql::platform::FakeWindowManager> window = std::make_shared<ql::platform::FakeWindowManager>();
    std::shared_ptr<ql::platform::FakeTrayService> tray = std::make_shared<ql::platform::FakeTrayService>();
    std::unique_ptr<ql::test::InboxRun> run;
};

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. Every run
// builds its own OpenRun, so no selection, journal or request count carries over.
class TestOpenMessage : public QObject {
    Q_OBJECT

private slots:
    // Starts on /about so that ending on /home proves a navigation. The options must arrive in the
    // selection unchanged, and giving an incident id alone must not turn showIncident on.
    void inboxRoad()
    {
        OpenRun open;
        ql::ProviderContainer& c = open.run->container();
        ql::test::run(open.run->router->go(u"/about"_s));
        OpenOptions options;
        options.highPriority = true;
        options.incidentId = ql::json::Number(7);
        ql::test::run(c.read(ql::app::openMessageProvider)->open(u"m1"_s, options));
        QCOMPARE(open.run->router->location(), u"/home"_s);
        QCOMPARE(c.read(ql::navigation::homeTabProvider), 1);
        const auto selected = c.read(ql::navigation::messageIdProvider);
        QVERIFY(selected);
        QCOMPARE(selected->messageId, u"m1"_s);
        QCOMPARE(selected->incidentId, options.incidentId);
        QVERIFY(!selected->showIncident);
        QCOMPARE(selected->highPriority, std::optional<bool>(true));
        QCOMPARE(open.listLoads(), 0); // refreshed, not waited for
        QL_TRY_COMPARE(open.listLoads(), 1);
        QVERIFY(open.run->sink->contains(u"open: m1"_s));
    }

    // Each row gives the whole expected journal, compared for exact equality, so an extra, missing
    // or reordered call fails it. From /emergency/m0 a plain alert expects three reset calls, four
    // front calls, then "at /home": eight entries.
    void desktopSteps_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("imminentThreat");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<bool>("selected");
        // On top is switched on and straight off again, so the window comes up without staying
        // pinned; the full screen list below ends with it still on.
        const QStringList front {u"show"_s, u"focus"_s, u"alwaysOnTop 1"_s, u"alwaysOnTop 0"_s};
        const QStringList reset {u"alwaysOnTop 0"_s, u"fullScreen 0"_s, u"unmaximize"_s};
        const QStringList fullScreen {u"maximize"_s, u"fullScreen 1"_s, u"show"_s, u"alwaysOnTop 1"_s};
        QTest::newRow("alert while home: to the front, then the inbox") << u"/home"_s << false << front << true;
        // The window comes forward before the navigation.
        QTest::newRow("alert elsewhere: to the front, then home")
            << u"/about"_s << false << front + QStringList {u"at /home"_s} << true;
        QTest::newRow("alert from an emergency window: restored first")
            << u"/emergency/m0"_s << false << reset + front + QStringList {u"at /home"_s} << true;
        QTest::newRow("imminent threat while home: emergency window, no inbox road")
            << u"/home"_s << true << QStringList {u"at /emergency/m1"_s} + fullScreen << false;
        // The old emergency page is left through /home before the new one opens, hence two
        // locations between the reset and the full screen calls.
        QTest::newRow("imminent threat over another emergency window")
            << u"/emergency/m0"_s << true << reset + QStringList {u"at /home"_s, u"at /emergency/m1"_s} + fullScreen << false;
    }
    void desktopSteps()
    {
        QFETCH(QString, from);
        QFETCH(bool, imminentThreat);
        QFETCH(QStringList, journal);
        QFETCH(bool, selected);
        OpenRun open;
        ql::ProviderContainer& c = open.run->container();
        // Home is laid down first and the starting page pushed over it, so there is a home page to
        // return to. When the row starts at /home nothing is pushed, which would otherwise stack
        // home twice.
        ql::test::run(open.run->router->go(u"/home"_s));
        if (from != u"/home"_s)
            ql::test::run(open.run->router->push(from));
        // Drops what startup and the navigation above wrote, leaving only the opener's own calls
        // to compare.
        open.window->calls.clear();
        OpenOptions options;
        options.imminentThreat = imminentThreat;
        ql::test::run(c.read(ql::app::openMessageProvider)->open(u"m1"_s, options));
        QL_TRY_COMPARE(c.read(ql::navigation::messageIdProvider).has_value(), selected);
        if (selected) {
            // Waiting for the load first lets the journal check also catch window calls made while
            // the refresh is under way.
            QL_TRY_COMPARE(open.listLoads(), 1);
            QCOMPARE(open.window->calls, journal);
            QCOMPARE(c.read(ql::navigation::homeTabProvider), 1);
            QCOMPARE(open.run->router->location(), u"/home"_s);
        } else {
            QCOMPARE(open.window->calls, journal);
            QCOMPARE(open.run->router->location(), u"/emergency/m1"_s);
            // The emergency road must leave the inbox alone: no selection and no list request.
            QCOMPARE(open.listLoads(), 0);
        }
    }

    // One opening: the home page already at the bottom of the stack stays (it is not built again), the
    // pages above it go, and the inbox loads once; one tap never sets off a second opening.
    void oneOpeningKeepsTheHomePage_data()
    {
        // Pages pushed over home, and how many stackChanged signals the opening may send: none
        // when home is already on top, one when a page above it is removed.
        QTest::addColumn<QStringList>("above");
        QTest::addColumn<int>("stackChanges");
        QTest::newRow("on the settings tab") << QStringList {} << 0;
        QTest::newRow("a settings page above home") << QStringList {u"/about"_s} << 1;
        QTest::newRow("an emergency window above home") << QStringList {u"/emergency/m0"_s} << 1;
    }
    void oneOpeningKeepsTheHomePage()
    {
        QFETCH(QStringList, above);
        QFETCH(int, stackChanges);
        OpenRun open;
        ql::ProviderContainer& c = open.run->container();
        ql::test::run(open.run->router->go(u"/home"_s));
        for (const QString& location : above)
            ql::test::run(open.run->router->push(location));
        // Moves off the communications tab, so that finding 1 at the end shows the opener switched
        // it.
        c.notifier(ql::navigation::homeTabProvider)->setState(2);
        // The location would read /home even for a rebuilt page; the entry id tells whether it is
        // still the same one.
        const std::uint64_t homeEntry = open.run->router->stack().front().id;
        // Created after the setup navigation, so it counts only the changes made by the opening.
        QSignalSpy changes(open.run->router.get(), &ql::router::AppRouter::stackChanged);
        ql::test::run(c.read(ql::app::openMessageProvider)->open(u"m1"_s, OpenOptions {}));
        QL_TRY_COMPARE(open.listLoads(), 1);
        QCOMPARE(changes.size(), stackChanges);
        QCOMPARE(open.run->router->depth(), 1);
        QCOMPARE(open.run->router->stack().front().id, homeEntry);
        QCOMPARE(c.read(ql::navigation::homeTabProvider), 1);
        QCOMPARE(c.read(ql::navigation::messageIdProvider)->messageId, u"m1"_s);
        // The wait above ends at the first load, so a second one arriving later would go unseen
        // without this pause.
        QTest::qWait(50); // checks an absence: no second load follows
        QCOMPARE(open.listLoads(), 1);
    }
};

#include "tst_open_message.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because the macro defines the program's main function, which must
// be global.
QTEST_MAIN(QL_FILE_SCOPE::TestOpenMessage)
