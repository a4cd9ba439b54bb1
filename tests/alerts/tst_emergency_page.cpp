// The emergency window's page in a real QML engine against the fake member API: the critical tone on
// the page's own player, marking read at every opening, the columns, and leaving by the back button
// (selection cleared, "/home", the window out of emergency mode). Run as "screenshots" under a display
// it also writes the page in both themes (it stays light) to <build>/screenshots.

#include "core/audio/audio_player.h"
#include "kit/patience.h"
#include "platform/tray/fake_tray_service.h"
#include "platform/window_manager/fake_window_manager.h"
#include "router/navigation_state.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "screen_world.h"
#include "startup/service_wiring.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/components/notification_settings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

// These functions are generated for the two QML modules and live in the global namespace. Declared
// inside QL_FILE_SCOPE they would name other symbols and fail to link.
void qml_register_types_Quillorane_DesktopPages();
void qml_register_types_Quillorane_AlertComponents();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::Reply;
using ql::test::ScreenWorld;

namespace {

// The alert is already read, so a mark-read request shows that the page sends it regardless. The
// final brace closes the outer object; columns() and screenshots() chop it off to append more
// fields.
const QByteArray kAlert = R"({"id":"e1","title":"Shelter in place now","body":"Stay inside, away from windows.",)"
                          R"("ittl":true,"priority":true,"state":{"read":true,"active":true}})";

// Gives the bytes of a tone from the source tree, to compare with what the player was handed, or
// an empty array when the file can't be opened.
QByteArray sound(const QString& name)
{
    QFile file(QStringLiteral(QL_SOURCE_DIR "/App/core/audio/assets/sounds/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A world for the page: the window and tray faked, a router of the app's routes, the page's player
/// a fake, and the member's critical sound as given.
struct EmergencyWorld {
    explicit EmergencyWorld(const QString& criticalSound, const QString& theme = u"light"_s)
    {
        // Each test builds its own world, some several, but the types belong to the process; the
        // static local runs the registration once.
        static const bool registered = [] {
            qml_register_types_Quillorane_AlertComponents();
            qml_register_types_Quillorane_DesktopPages();
            return true;
        }();
        Q_UNUSED(registered);
        window->becomeReady();
        ql::data::NotificationSettingEntity sounds;
        sounds.prioritySound = u"default"_s;
        sounds.nonPrioritySound = u"default"_s;
        sounds.criticalSound = criticalSound;
        // The app's wiring: the page leaves the emergency window through the window hook it fills.
        std::vector<ql::Override> overrides = ql::app::serviceWiringOverrides();
        overrides.insert(overrides.end(), {
                                              ql::platform::windowManagerProvider.overrideWithValue(window),
                                              ql::platform::trayServiceProvider.overrideWithValue(
                                                  std::make_shared<ql::platform::FakeTrayService>()),
                                              ql::router::appRouterProvider.overrideWithValue(router),
                                              // As the app's player: stopped when no page watches it any more.
                                              ql::audio::audioPlayerProvider.overrideWith(
                                                  [player = player](ql::Ref& ref) -> std::shared_ptr<ql::audio::AudioPlayer> {
                                                      // theCriticalTone relies on this: deleting the page
                                                      // ends the last watch, the provider is disposed and
                                                      // the player's stop count rises.
                                                      ref.onDispose([player] { player->stop(); });
                                                      return player;
                                                  }),
                                              ql::alerts::getNotificationSettingsProvider.overrideWithValue(sounds),
                                          });
        world = std::make_unique<ScreenWorld>(theme, std::move(overrides));
        world->imports = "import Quillorane.DesktopPages\n";
    }

    // The replies are in place before the page loads, including one for the PATCH that marks the
    // alert read. Calling it again opens the page anew in the same world, and earlier requests
    // stay recorded.
    bool show(const QByteArray& alert, int width = 1200, int height = 800)
    {
        world->server.on("GET", "/api/v2/notifications/messages/e1", Reply::json(200, alert));
        world->server.on("PATCH", "/api/v2/notifications/messages/e1", Reply::json(200, R"({"id":"e1"})"));
        return world->show("EmergencyDetailPage { messageId: \"e1\"; anchors.fill: parent }", width, height);
    }

    // Counts over the whole life of the world and for any message id, so a second opening is
    // expected to give 2, not 1. The query must match exactly.
    int markReads() const
    {
        int n = 0;
        for (const auto& request : world->server.requests())
            n += request.method == "PATCH" && request.rawQuery == "operation=MARK_AS_READ" ? 1 : 0;
        return n;
    }

    // The window, router and player are shared with the provider overrides, so a test inspects the
    // very objects the page works on.
    std::shared_ptr<ql::platform::FakeWindowManager> window = std::make_shared<ql::platform::FakeWindowManager>();
    std::shared_ptr<ql::router::AppRouter> router = std::make_shared<ql::router::AppRouter>(ql::router::appRoutes());
    std::shared_ptr<ql::audio::FakeAudioPlayer> player = std::make_shared<ql::audio::FakeAudioPlayer>();
    // Declared last and so destroyed first, while this struct still holds the fakes that the page
    // uses.
    std::unique_ptr<ScreenWorld> world;
};

} // namespace

class TestEmergencyPage : public QObject {
    Q_OBJECT

private slots:
    void theCriticalTone_data()
    {
        QTest::addColumn<QString>("critical");
        QTest::addColumn<QString>("asset");
        // An empty asset stands for silence and sends the test down its early return.
        QTest::newRow("none: silent") << u"None"_s << QString();
        QTest::newRow("default: the alarm") << u"default"_s << u"Alarm.wav"_s;
        QTest::newRow("a chosen tone") << u"Chord.wav"_s << u"Chord.wav"_s;
    }
    void theCriticalTone()
    {
        QFETCH(QString, critical);
        QFETCH(QString, asset);
        EmergencyWorld run(critical);
        QVERIFY(run.show(kAlert));
        // The title shows that the alert has arrived; checking for silence before that would prove
        // nothing.
        QL_TRY_VERIFY(run.world->shown(u"emergencyTitle"_s));
        if (asset.isEmpty()) {
            QTest::qWait(50); // checks an absence: no tone plays
            QVERIFY(run.player->sources.isEmpty());
            QCOMPARE(run.player->plays, 0);
            return;
        }
        QL_TRY_COMPARE(run.player->plays, 1);
        // Compares file contents, not names, and the one-element list also rules out a second
        // source.
        QCOMPARE(run.player->sources, QList<QByteArray> {sound(asset)});
        // The page's player stops when the page goes.
        const int stops = run.player->stops;
        delete run.world->root;
        // The world still holds this pointer; left as it was, it would point to the deleted page.
        run.world->root = nullptr;
        QL_TRY_VERIFY(run.player->stops > stops);
    }

    void anAlertWithoutItsToneIsLogged()
    {
        EmergencyWorld run(u"Missing.wav"_s);
        QVERIFY(run.show(kAlert));
        // Waiting for the log line first means the failed attempt is over when the play count is
        // checked.
        QL_TRY_VERIFY(run.world->sink->contains(u"Error playing tone "_s));
        QCOMPARE(run.player->plays, 0);
    }

    void markedReadAtEveryOpeningAndIdChangeEvenWhenRead()
    {
        EmergencyWorld run(u"None"_s);
        QVERIFY(run.show(kAlert));
        QL_TRY_COMPARE(run.markReads(), 1);
        QVERIFY(run.show(kAlert)); // opened again
        QL_TRY_COMPARE(run.markReads(), 2);
        // Both replies for e2 must exist before the id changes, since the page asks for them as
        // soon as it does.
        run.world->server.on("GET", "/api/v2/notifications/messages/e2", Reply::json(200, R"({"id":"e2","title":"Next"})"));
        run.world->server.on("PATCH", "/api/v2/notifications/messages/e2", Reply::json(200, R"({"id":"e2"})"));
        QQuickItem* page = run.world->item(u"EmergencyDetailPage"_s);
        // Changes the id on the living page, without a new opening, so loading and marking read
        // must follow the property itself.
        page->setProperty("messageId", u"e2"_s);
        QL_TRY_VERIFY(!ql::test::requestsTo(run.world->server, u"/api/v2/notifications/messages/e2"_s).isEmpty());
        QL_TRY_VERIFY(std::any_of(run.world->server.requests().cbegin(), run.world->server.requests().cend(),
                                  [](const auto& r) { return r.method == "PATCH" && r.path.endsWith(u"/e2"_s); }));
    }

    void columns_data()
    {
        // Each extra is a JSON fragment that starts with its own comma, or is empty, so it can be
        // spliced in before the closing brace.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("second");
        QTest::newRow("body only: one column") << QByteArray() << false;
        QTest::newRow("a conference bridge: two")
            << QByteArray(R"(,"conferenceInfo":{"phoneNumber":"+1 555 0100","accessCode":"42"})") << true;
        QTest::newRow("a reply asked: two") << QByteArray(R"(,"setting":{"requestComment":true})") << true;
    }
    void columns()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, second);
        EmergencyWorld run(u"None"_s);
        QByteArray alert = kAlert;
        // The alert ends in "}}". Chopped it ends in "}", then come the extra and a new "}"; with
        // an empty extra the result is kAlert again.
        alert.chop(1);
        QVERIFY(run.show(alert + extra + "}"));
        QL_TRY_VERIFY(run.world->shown(u"emergency-first-column"_s));
        QCOMPARE(run.world->shown(u"emergency-second-column"_s), second);
        QQuickItem* first = run.world->item(u"emergency-first-column"_s);
        QQuickItem* title = run.world->item(u"emergencyTitle"_s);
        // The title spans the full width and serves as the measure. With two columns and a title
        // of 1000, the first must stay below 501, the 1 being slack for rounding; alone it must be
        // just as wide as the title.
        if (second)
            QVERIFY(first->width() < title->width() / 2 + 1);
        else
            QCOMPARE(first->width(), title->width());
    }

    void backLeavesTheEmergencyWindow()
    {
        EmergencyWorld run(u"None"_s);
        auto& container = run.world->container();
        ql::test::run(container.read(ql::desktop::desktopManagerProvider)->setWindowFullScreen());
        // Confirms the starting state, without which the checks after the click would pass on a
        // window that was never in emergency mode.
        QVERIFY(run.window->fullScreen && run.window->alwaysOnTop);
        // Selects the alert, so that the later check for an empty selection has something to see
        // cleared.
        container.notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {u"e1"_s, std::nullopt, false, std::nullopt});
        QVERIFY(run.show(kAlert));
        QL_TRY_VERIFY(run.world->shown(u"emergencyBack"_s));
        run.world->click(run.world->item(u"emergencyBack"_s));
        QL_TRY_COMPARE(run.router->location(), u"/home"_s);
        QVERIFY(!container.read(ql::navigation::messageIdProvider).has_value());
        // Waits, as the window may leave full screen some turns after the route has changed.
        QL_TRY_VERIFY(!run.window->fullScreen);
        QVERIFY(!run.window->alwaysOnTop);
        QVERIFY(!run.window->maximized);
    }

    void screenshots()
    {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen"_s)
            QSKIP("screenshots are taken under a display");
        const QString folder = QStringLiteral(QL_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        QByteArray alert = kAlert;
        alert.chop(1);
        // Asks for a conference bridge, a comment and a confirmation at once, so one picture holds
        // both columns with all their parts.
        alert += R"(,"conferenceInfo":{"phoneNumber":"+1 555 0100","accessCode":"42"},"setting":{"requestComment":true,)"
                 R"("requireConfirm":true},"createdAt":)"
                 + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "}";
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            EmergencyWorld run(u"None"_s, theme);
            // createdAt is the real current time, so the world's clock is moved there too;
            // otherwise the age shown on the page would be measured from another time.
            run.world->clock.setNow(QDateTime::currentDateTime());
            QVERIFY(run.show(alert, 1200, 800));
            // The grab needs a window that is really on the screen, and the second column below
            // shows that the alert has loaded.
            QVERIFY(QTest::qWaitForWindowExposed(run.world->window.get(), ql::test::patienceMs()));
            QL_TRY_VERIFY(run.world->shown(u"emergency-second-column"_s));
            QTest::qWait(300);
            QVERIFY(run.world->window->grabWindow().save(folder + u"/emergency-"_s + theme + u".png"_s));
        }
    }
};

#include "tst_emergency_page.moc"

} // namespace QL_FILE_SCOPE

// "screenshots" needs a display: without one the run is skipped (77).
int main(int argc, char** argv)
{
    // Looks at the last argument. The same arguments go on to qExec, which takes "screenshots" as
    // the name of the one test function to run.
    const bool screenshots = argc > 1 && qstrcmp(argv[argc - 1], "screenshots") == 0;
    // This has to come before QGuiApplication, which ends the process when its platform plugin
    // can't reach a display.
    if (screenshots && qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestEmergencyPage test;
    // QTEST_MAIN would set this path for finding test data; a hand-written main has to do it
    // itself.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
