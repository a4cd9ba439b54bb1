// Desktop notifications end to end, under a session bus of the test's own (dbus-run-session) with the
// test kit's notification service: what the app sends, what a tap does (the inbox, an alert, the running
// journey), the tray's balloon when no service runs, and the alert path of pushes against the fake
// member API. The "wired" cases take a tap through the program's own wiring: the tap handler, the
// services' hooks, the desktop's alert opener with its window steps, and the inbox page that loads the
// selected alert.

#include "inbox_fixture.h"

#include "core/services/firebase_messaging_service.h"
#include "core/services/local_notification_service.h"
#include "core/services/notification_tap_handler.h"
#include "core/services/service_hooks.h"
#include "kernel/async/unhandled_error.h"
#include "kernel/errors.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "kit/fake_notification_daemon.h"
#include "kit/task_outcome.h"
#include "platform/notifications/notification_server.h"
#include "platform/tray/fake_tray_service.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_notification/local_notifications_client.h"
#include "router/navigation_state.h"
#include "startup/open_message_handler.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/desktop/pages/inbox_page_state.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/safety/running_journey.h"

#include <QDBusConnection>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::test::FakeNotificationDaemon;
using ql::test::Reply;

namespace {

using Calls = std::shared_ptr<QStringList>;

class RecordingOpener final : public ql::app::OpenMessageHandler {
public:
    explicit RecordingOpener(Calls calls) : m_calls(std::move(calls)) {}
    QCoro::Task<void> open(QString messageId, ql::app::OpenOptions options) override
    {
        *m_calls << u"open "_s + messageId + (options.highPriority ? u" highPriority"_s : QString())
                        + (options.imminentThreat ? u" imminentThreat"_s : QString());
        co_return;
    }

private:
    Calls m_calls;
};

QCoro::Task<void> recordJourney(Calls calls)
{
    *calls << u"journey"_s;
    co_return;
}

const QByteArray kDetailPath = "/api/v2/notifications/messages/m1";

} // namespace

class TestNotificationTaps : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_daemon = std::make_unique<FakeNotificationDaemon>();
        if (!m_daemon->registered())
            QSKIP("no session bus: run under dbus-run-session");
        m_tray = std::make_shared<ql::platform::FakeTrayService>();
        auto server = std::make_shared<ql::platform::DesktopNotificationServer>(
            std::make_shared<ql::platform::FreedesktopNotificationServer>(QDBusConnection::sessionBus()), m_tray);
        m_server = server;
        m_calls = std::make_shared<QStringList>();
        const Calls calls = m_calls;
        const bool wired = QByteArray(QTest::currentTestFunction()).startsWith("wired");
        std::vector<ql::Override> overrides;
        // The wired cases keep the program's journey opener.
        if (!wired)
            overrides.push_back(
                ql::safety::openRunningEscortlineProvider.overrideWithValue([calls](ql::Ref) { return recordJourney(calls); }));
        // A window and a tray of the test's own (the inbox's tab brings the window forward).
        m_window = std::make_shared<ql::platform::FakeWindowManager>();
        m_window->becomeReady();
        overrides.push_back(ql::platform::windowManagerProvider.overrideWithValue(m_window));
        overrides.push_back(ql::platform::trayServiceProvider.overrideWithValue(m_tray));
        overrides.push_back(ql::services::safetyActivityProvider.overrideWithValue({[] { return false; }, [] { return false; }}));
        // The wired cases keep the program's opener, the provider's default.
        if (!wired) {
            overrides.push_back(
                ql::app::openMessageProvider.overrideWith([calls](ql::Ref&) -> std::shared_ptr<ql::app::OpenMessageHandler> {
                    return std::make_shared<RecordingOpener>(calls);
                }));
        }
        m_run = std::make_unique<ql::test::InboxRun>(std::move(overrides), nlohmann::ordered_json::object(), server);
        m_run->signIn();
        if (wired) {
            ql::test::run(container().read(ql::desktop::desktopManagerProvider)->configure());
            ql::test::run(m_run->router->go(u"/home"_s));
            QObject::connect(m_run->router.get(), &ql::router::AppRouter::locationChanged, m_run->router.get(),
                             [this] { m_window->calls << u"at "_s + m_run->router->location(); });
        }
        m_taps = ql::listenToNotificationTaps(container().read(ql::screenRefProvider));
    }

    void cleanup()
    {
        QObject::disconnect(m_taps);
        m_inbox.reset();
        ql::setQmlProviderContainer(nullptr);
        m_run.reset();
        m_window.reset();
        m_server.reset();
        m_daemon.reset();
    }

    void theServiceGetsTheAppsNotification()
    {
        service()->showLocalNotification(7, u"Water main"_s, u"Body"_s, ql::json::parse(R"({"messageId":"m1"})"));
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 1; }));
        const FakeNotificationDaemon::Call call = m_daemon->calls.at(0);
        QCOMPARE(call.appName, u"Quillorane"_s);
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.summary, u"Water main"_s);
        QCOMPARE(call.body, u"Body"_s);
        QCOMPARE(call.actions, (QStringList {u"default"_s, u"Open"_s}));
        QCOMPARE(call.expireTimeout, -1);
        QVERIFY(call.hints.isEmpty());

        // The journey's notification (id 100) replaces its own earlier one.
        ql::test::run(service()->showNotificationForSafety(u"Escortline Check In"_s, u"Check in now"_s));
        ql::test::run(service()->showNotificationForSafety(u"Escortline Check In"_s, u"Check in now"_s));
        QCOMPARE(m_daemon->calls.size(), 3);
        QCOMPARE(m_daemon->calls.at(1).replacesId, 0u);
        QCOMPARE(m_daemon->calls.at(2).replacesId, m_daemon->calls.at(1).id);
        QVERIFY(m_daemon->calls.at(2).id != call.id);
    }

    // A tap ("default") on a shown notification hands its payload to the tap handler.
    void aTapActsOnItsPayload_data()
    {
        QTest::addColumn<QString>("payload"); // empty: the journey's notification
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("location");
        QTest::newRow("digest") << uR"({"action":"notificationDigest"})"_s << u"default"_s << QStringList {} << 1 << u"/home"_s;
        QTest::newRow("alert") << uR"({"accountId":"acc-1","messageId":"m1"})"_s << u"default"_s << QStringList {u"open m1"_s}
                               << 0 << QString();
        QTest::newRow("alert of another account")
            << uR"({"accountId":"acc-2","messageId":"m1"})"_s << u"default"_s << QStringList {} << 0 << QString();
        QTest::newRow("alert without account") << uR"({"messageId":"m1"})"_s << u"default"_s << QStringList {} << 0 << QString();
        QTest::newRow("journey action") << uR"({"action":"escortlineCheckIn"})"_s << u"default"_s << QStringList {u"journey"_s}
                                        << 0 << QString();
        QTest::newRow("journey notification") << QString() << u"default"_s << QStringList {u"journey"_s} << 0 << QString();
        QTest::newRow("chat notification") << uR"({"data":{"accountId":"acc-1","messageId":"m1"},"_ts":1})"_s << u"default"_s
                                           << QStringList {} << 0 << QString();
        QTest::newRow("another action") << uR"({"action":"notificationDigest"})"_s << u"later"_s << QStringList {} << 0
                                        << QString();
    }

    void aTapActsOnItsPayload()
    {
        QFETCH(QString, payload);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        QFETCH(int, tab);
        QFETCH(QString, location);
        QStringList tapped;
        const QMetaObject::Connection stream =
            ql::selectNotificationStream().subscribe([&](const QString& text) { tapped << text; });
        const auto unsubscribe = qScopeGuard([&] { QObject::disconnect(stream); });
        if (payload.isEmpty())
            ql::test::run(service()->showNotificationForSafety(u"Title"_s, u"Body"_s));
        else
            service()->showLocalNotification(9, u"Title"_s, std::nullopt, ql::json::parse(payload.toUtf8()));
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 1; }));

        // An alert was opened before: the digest shows the list, not that alert.
        container()
            .notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {u"m0"_s, std::nullopt, false, std::nullopt});
        m_daemon->invokeAction(m_daemon->calls.at(0).id, action);
        if (action == u"default"_s)
            QVERIFY(ql::test::spinUntil([&] { return tapped.size() == 1; }));
        // A marker tap on a notification of another program comes after the one above.
        QVERIFY(markerTapIn());
        if (!location.isEmpty())
            QVERIFY(ql::test::spinUntil([&] { return m_run->router->location() == location; }));
        QL_TRY_COMPARE(*m_calls, expected);
        QCOMPARE(container().read(ql::navigation::homeTabProvider), tab);
        QCOMPARE(tapped.size(), action == u"default"_s ? 1 : 0);
        QCOMPARE(container().read(ql::navigation::messageIdProvider).has_value(), tab != 1);
    }

    // Desktops report a click as the action followed at once by the closing (reason 2, dismissed by the
    // member): the tap stands, and is handled once.
    void aClickThatAlsoClosesIsOneTap_data()
    {
        QTest::addColumn<bool>("closedFirstInTheSameTurn");
        QTest::newRow("action, then closed") << false;
        QTest::newRow("action and closed in one turn") << true;
    }
    void aClickThatAlsoClosesIsOneTap()
    {
        QFETCH(bool, closedFirstInTheSameTurn);
        service()->showLocalNotification(9, u"Title"_s, std::nullopt,
                                         ql::json::parse(R"({"accountId":"acc-1","messageId":"m1"})"));
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 1; }));
        const uint id = m_daemon->calls.at(0).id;
        m_daemon->invokeAction(id);
        if (!closedFirstInTheSameTurn)
            QVERIFY(ql::test::spinUntil([&] { return !m_calls->isEmpty(); }));
        m_daemon->close(id, 2);
        QVERIFY(ql::test::spinUntil([&] { return !m_calls->isEmpty(); }));
        // A marker tap on a notification of another program comes after both.
        QVERIFY(markerTapIn());
        QCOMPARE(*m_calls, QStringList {u"open m1"_s});
    }

    // Two showings of one id under way at once reach the service as two notifications (neither knew the
    // other's id yet): a tap on either hands on the newest payload, never nothing.
    void showingsAtOnceTapTheNewestPayload()
    {
        // The service on a connection of its own, so that its answers come through the bus, later.
        m_daemon->unregister();
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"ql-notification-service"_s);
        const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(u"ql-notification-service"_s); });
        FakeNotificationDaemon daemon(bus);
        QVERIFY(daemon.registered());
        QStringList tapped;
        const QMetaObject::Connection stream =
            ql::selectNotificationStream().subscribe([&](const QString& text) { tapped << text; });
        const auto unsubscribe = qScopeGuard([&] { QObject::disconnect(stream); });
        service()->showLocalNotification(9, u"Title"_s, std::nullopt,
                                         ql::json::parse(R"({"accountId":"acc-1","messageId":"m1"})"));
        service()->showLocalNotification(9, u"Title"_s, std::nullopt,
                                         ql::json::parse(R"({"accountId":"acc-1","messageId":"m2"})"));
        QVERIFY(ql::test::spinUntil([&] { return daemon.calls.size() == 2; }));
        QTest::qWait(100); // both answers are in
        QCOMPARE(daemon.calls.at(1).replacesId, 0u);
        QVERIFY(daemon.calls.at(0).id != daemon.calls.at(1).id);

        daemon.invokeAction(daemon.calls.at(0).id);
        QVERIFY(ql::test::spinUntil([&] { return tapped.size() == 1; }));
        QVERIFY2(tapped.at(0).contains(uR"("messageId":"m2")"_s), qPrintable(tapped.at(0)));
        QVERIFY(ql::test::spinUntil([&] { return !m_calls->isEmpty(); }));
        QCOMPARE(*m_calls, QStringList {u"open m2"_s});
        // The earlier one closed, the newest still opens its payload.
        daemon.close(daemon.calls.at(0).id, 2);
        daemon.invokeAction(daemon.calls.at(1).id);
        QVERIFY(ql::test::spinUntil([&] { return tapped.size() == 2; }));
        QVERIFY2(tapped.at(1).contains(uR"("messageId":"m2")"_s), qPrintable(tapped.at(1)));
    }

    // A tap that came while nobody listened reaches the next listener, once.
    void aTapIsHandledOnce()
    {
        QObject::disconnect(m_taps);
        service()->showLocalNotification(9, u"Title"_s, std::nullopt,
                                         ql::json::parse(R"({"accountId":"acc-1","messageId":"m1"})"));
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 1; }));
        m_daemon->invokeAction(m_daemon->calls.at(0).id);
        QVERIFY(ql::test::spinUntil([&] { return ql::selectNotificationSubject().pending().has_value(); }));
        QVERIFY(m_calls->isEmpty());

        m_taps = ql::listenToNotificationTaps(container().read(ql::screenRefProvider));
        QVERIFY(ql::test::spinUntil([&] { return !m_calls->isEmpty(); }));
        const QMetaObject::Connection second = ql::listenToNotificationTaps(container().read(ql::screenRefProvider));
        QTest::qWait(50); // checks an absence: the second listener gets no second tap
        QObject::disconnect(second);
        QCOMPARE(*m_calls, QStringList {u"open m1"_s});
    }

    // Without a notification service the tray icon's balloon shows it; its click is the tap.
    void theTrayShowsWhatNoServiceTakes()
    {
        m_daemon->unregister();
        service()->showLocalNotification(9, u"Digest"_s, std::nullopt, ql::json::parse(R"({"action":"notificationDigest"})"));
        QVERIFY(ql::test::spinUntil([&] { return !m_tray->messages.isEmpty(); }));
        QCOMPARE(m_tray->messages, QStringList {u"Digest|"_s});
        m_tray->clickMessage();
        QVERIFY(ql::test::spinUntil([&] { return container().read(ql::navigation::homeTabProvider) == 1; }));

        // Neither a service nor a tray: one warning, and the notification is dropped.
        m_tray->showsMessages = false;
        m_run->sink->clear();
        service()->showLocalNotification(10, u"Lost"_s, std::nullopt, std::nullopt);
        QVERIFY(ql::test::spinUntil([&] { return m_run->sink->contains(u"[LocalNotificationsClient]"_s); }));
        QCOMPARE(m_run->sink->count(u"WARN [LocalNotificationsClient]  No notification server and no tray icon"_s), 1);
        QCOMPARE(m_tray->messages.size(), 1);

        // No bus at all fails at once, as no service.
        ql::platform::FreedesktopNotificationServer offline(QDBusConnection(u"nowhere"_s));
        const auto outcome = ql::test::runToEnd(offline.notify({}));
        QVERIFY(outcome->done);
        QVERIFY(ql::test::failureAs<ql::platform::NoNotificationServer>(*outcome));
    }

    // The alert path of a foreground push, against the fake member API.
    void pushedAlerts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("withNotification");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QStringList>("expected"); // opener calls
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("added");
        const QByteArray routine = ql::json::dump(ql::test::alertJson(u"m1"_s, 1700000000000, u"Routine"_s));
        const QByteArray priority = ql::json::dump(ql::test::alertJson(u"m1"_s, 1700000000000, u"Urgent"_s, true));
        const QByteArray imminent = ql::json::dump(ql::test::alertJson(u"m1"_s, 1700000000000, u"Threat"_s, false, true));
        const QByteArray read = ql::json::dump(ql::test::alertJson(u"m1"_s, 1700000000000, u"Read"_s, false, false, true));
        QTest::newRow("notifiable") << QByteArray(R"({"messageId":"m1","accountId":"acc-1"})") << true << 200 << routine
                                    << QStringList {} << true << true;
        QTest::newRow("no notification part")
            << QByteArray(R"({"messageId":"m1"})") << false << 200 << routine << QStringList {} << false << true;
        QTest::newRow("read") << QByteArray(R"({"messageId":"m1"})") << true << 200 << read << QStringList {} << false << true;
        QTest::newRow("opens by itself") << QByteArray(R"({"messageId":"m1"})") << true << 200 << priority
                                         << QStringList {u"open m1 highPriority"_s} << false << true;
        QTest::newRow("imminent threat") << QByteArray(R"({"messageId":"m1"})") << true << 200 << imminent
                                         << QStringList {u"open m1 imminentThreat"_s} << false << true;
        QTest::newRow("no message id") << QByteArray(R"({"conversation":"ctx-1"})") << true << 200 << routine << QStringList {}
                                       << false << false;
        QTest::newRow("detail fails") << QByteArray(R"({"messageId":"m1"})") << true << 500 << QByteArray("{}") << QStringList {}
                                      << false << false;
    }

    void pushedAlerts()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, withNotification);
        QFETCH(int, status);
        QFETCH(QByteArray, detail);
        QFETCH(QStringList, expected);
        QFETCH(bool, shown);
        QFETCH(bool, added);
        QStringList unhandled;
        const auto previous = ql::setUnhandledErrorHandler(
            [&](std::exception_ptr failure) { unhandled << QString::fromStdString(ql::describe(failure)); });
        const auto restore = qScopeGuard([&] { ql::setUnhandledErrorHandler(previous); });
        m_run->clock().setNow(QDateTime::fromMSecsSinceEpoch(1700000100000));
        m_run->server->on("GET", kDetailPath, Reply::json(status, detail));
        m_run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, "[]"));
        m_run->server->on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-1"})"));
        ql::test::run(container().notifier(ql::alerts::messageListProvider)->refreshMessages());
        m_run->server->clear();

        const auto pushService = ql::test::run(container().future(ql::firebaseMessagingServiceProvider));
        const auto subscriptions = ql::test::run(pushService->registerFirebaseNotification());
        const auto unsubscribe = qScopeGuard([&] {
            for (const QMetaObject::Connection& subscription : subscriptions)
                QObject::disconnect(subscription);
        });
        ql::RemoteMessage push;
        push.messageId = u"push-1"_s;
        push.data = ql::json::parse(data);
        if (withNotification)
            push.notification = ql::RemoteNotification {u"Push title"_s, u"Push body"_s};
        m_run->run->push->deliverForeground(push);

        if (data.contains("messageId"))
            QVERIFY(ql::test::spinUntil([&] { return alertRequests() > 0; }));
        if (added) {
            QVERIFY(ql::test::spinUntil([&] { return !inboxIds().isEmpty(); }));
            QCOMPARE(inboxIds(), QStringList {u"m1"_s});
        }
        if (status != 200)
            QVERIFY(ql::test::spinUntil([&] { return !unhandled.isEmpty(); }));
        if (expected.isEmpty() || !shown)
            QTest::qWait(50); // checks an absence: no opening, no notification
        QL_TRY_COMPARE(*m_calls, expected);
        QL_TRY_COMPARE(m_daemon->calls.size(), shown ? 1 : 0);
        if (shown) {
            QCOMPARE(m_daemon->calls.at(0).summary, u"Push title"_s);
            QCOMPARE(m_daemon->calls.at(0).body, u"Push body"_s);
        }
        QCOMPARE(alertRequests(), !data.contains("messageId") ? 0 : added ? 2 : 1); // the detail, then the inbox's
        QVERIFY2(unhandled.size() == (status != 200 ? 1 : 0), qPrintable(unhandled.join(u" | "_s)));

        // The same push again: dropped before any request.
        m_run->server->clear();
        m_run->sink->clear();
        m_run->run->push->deliverForeground(push);
        QL_TRY_COMPARE(m_run->sink->count(u"Duplicate message found, not notifiying"_s), 1);
        QCOMPARE(alertRequests(), 0);
    }

    // A tapped alert opens wherever the member is, with the window brought forward first, one step to
    // "/home" and one load of its detail (by the inbox page, as in the program); Back returns to where
    // the member was.
    void wiredAlertTapOpensItWherever_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("selected"); // the alert shown before, if any
        QTest::addColumn<QString>("above");    // a page above home, if any
        QTest::addColumn<bool>("hidden");
        QTest::newRow("home tab") << 0 << QString() << QString() << false;
        QTest::newRow("settings tab") << 2 << QString() << QString() << false;
        QTest::newRow("another alert's page") << 1 << u"m1"_s << QString() << false;
        QTest::newRow("the inbox list") << 1 << QString() << QString() << false;
        QTest::newRow("a settings page above home") << 2 << QString() << u"/about"_s << false;
        QTest::newRow("window hidden in the tray") << 2 << QString() << QString() << true;
    }
    void wiredAlertTapOpensItWherever()
    {
        QFETCH(int, tab);
        QFETCH(QString, selected);
        QFETCH(QString, above);
        QFETCH(bool, hidden);
        serveTwoAlerts();
        showInboxPage();
        container().notifier(ql::navigation::homeTabProvider)->setState(tab);
        if (!selected.isEmpty()) {
            m_inbox->select(selected);
            QVERIFY(ql::test::spinUntil([&] { return detailLoads(selected) == 1; }));
        }
        if (!above.isEmpty())
            ql::test::run(m_run->router->push(above));
        if (hidden)
            m_window->hide();
        m_run->server->clear();
        m_window->calls.clear();

        tap(uR"({"accountId":"acc-1","messageId":"m2"})"_s);
        QVERIFY(ql::test::spinUntil([&] { return detailLoads(u"m2"_s) == 1; }));
        QCOMPARE(m_inbox->selectedId(), u"m2"_s);
        QCOMPARE(container().read(ql::navigation::homeTabProvider), 1);
        QCOMPARE(m_run->router->location(), u"/home"_s);
        QCOMPARE(m_run->router->depth(), 1);
        // The window first, then the navigation.
        QVERIFY(!m_window->calls.isEmpty());
        QCOMPARE(m_window->calls.first(), u"show"_s);
        QVERIFY(m_window->visible);
        QL_TRY_COMPARE(m_run->listTargets().size(), 1); // one refresh of the inbox
        QCOMPARE(detailLoads(u"m2"_s), 1);

        // Back: the tab, the alert and the page above home the member had.
        m_inbox->back();
        QCOMPARE(container().read(ql::navigation::homeTabProvider), tab);
        QCOMPARE(m_inbox->selectedId(), selected);
        QCOMPARE(container().read(ql::navigation::messageIdProvider).has_value(), !selected.isEmpty());
        if (!above.isEmpty()) {
            QVERIFY(ql::test::spinUntil([&] { return m_run->router->location() == above; }));
            QCOMPARE(m_run->router->depth(), 2);
        } else {
            QTest::qWait(20); // checks an absence: Back pushes nothing above home
            QCOMPARE(m_run->router->depth(), 1);
        }
        // Back once more leaves that alert for the list.
        if (!selected.isEmpty()) {
            m_inbox->back();
            QVERIFY(!m_inbox->hasSelection());
            QCOMPARE(container().read(ql::navigation::homeTabProvider), 1);
        }
    }

    // The way back lasts only while the opened alert is shown: an alert the member picks from the list
    // afterwards goes back to the list, and a second tap on the alert shown keeps the first way back.
    void wiredWayBackLastsWhileTheOpenedAlertIsShown()
    {
        serveTwoAlerts();
        showInboxPage();
        container().notifier(ql::navigation::homeTabProvider)->setState(2);
        tap(uR"({"accountId":"acc-1","messageId":"m2"})"_s);
        QVERIFY(ql::test::spinUntil([&] { return m_inbox->selectedId() == u"m2"_s; }));
        tap(uR"({"accountId":"acc-1","messageId":"m2"})"_s);
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 2 && m_run->listTargets().size() == 3; }));
        m_inbox->back();
        QCOMPARE(container().read(ql::navigation::homeTabProvider), 2);
        QVERIFY(!m_inbox->hasSelection());

        tap(uR"({"accountId":"acc-1","messageId":"m2"})"_s);
        QVERIFY(ql::test::spinUntil([&] { return m_inbox->selectedId() == u"m2"_s; }));
        m_inbox->select(u"m1"_s);
        m_inbox->back();
        QCOMPARE(container().read(ql::navigation::homeTabProvider), 1);
        QVERIFY(!m_inbox->hasSelection());
    }

    // The digest's tap with the window closed to the tray: the window comes back first, then the inbox
    // list shows (not the alert selected before).
    void wiredDigestTapShowsTheInboxFromTheTray_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("above");
        QTest::newRow("settings tab") << 2 << QString();
        QTest::newRow("an alert shown") << 1 << QString();
        QTest::newRow("a page above home") << 0 << u"/about"_s;
    }
    void wiredDigestTapShowsTheInboxFromTheTray()
    {
        QFETCH(int, tab);
        QFETCH(QString, above);
        serveTwoAlerts();
        showInboxPage();
        container().notifier(ql::navigation::homeTabProvider)->setState(tab);
        if (tab == 1)
            m_inbox->select(u"m1"_s);
        if (!above.isEmpty())
            ql::test::run(m_run->router->push(above));
        m_window->hide();
        m_window->calls.clear();

        service()->showNotificationDigest(2);
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 1; }));
        QCOMPARE(m_daemon->calls.at(0).summary, u"You have 2 new messages"_s);
        m_daemon->invokeAction(m_daemon->calls.at(0).id);
        QVERIFY(ql::test::spinUntil([&] { return container().read(ql::navigation::homeTabProvider) == 1 && m_window->visible; }));
        QVERIFY(ql::test::spinUntil([&] { return m_run->router->location() == u"/home"_s; }));
        QCOMPARE(m_window->calls.first(), u"show"_s);
        QVERIFY(!m_inbox->hasSelection());
        QCOMPARE(m_run->router->depth(), 1);
    }

    // The journey's tap with the window closed to the tray or minimised: the window comes back, as for
    // the alert and digest taps (the notification's own tap and a push's "escortlineCheckIn" action).
    void wiredJourneyTapShowsTheWindow_data()
    {
        QTest::addColumn<QString>("payload"); // empty: the journey's notification
        QTest::addColumn<bool>("minimised");
        QTest::newRow("journey notification, window in the tray") << QString() << false;
        QTest::newRow("journey notification, window minimised") << QString() << true;
        QTest::newRow("journey action, window in the tray") << uR"({"action":"escortlineCheckIn"})"_s << false;
    }
    void wiredJourneyTapShowsTheWindow()
    {
        QFETCH(QString, payload);
        QFETCH(bool, minimised);
        if (minimised)
            m_window->minimized = true;
        else
            m_window->hide();
        m_window->calls.clear();
        if (payload.isEmpty())
            ql::test::run(service()->showNotificationForSafety(u"Escortline Check In"_s, u"Check in now"_s));
        else
            service()->showLocalNotification(9, u"Title"_s, std::nullopt, ql::json::parse(payload.toUtf8()));
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == 1; }));
        m_daemon->invokeAction(m_daemon->calls.at(0).id);
        QVERIFY(ql::test::spinUntil([&] { return !m_window->calls.isEmpty(); }));
        QCOMPARE(m_window->calls.first(), u"show"_s);
        QVERIFY(m_window->visible);
        // No journey runs: the member stays where they were (checks an absence).
        QTest::qWait(50);
        QCOMPARE(m_run->router->location(), u"/home"_s);
    }

private:
    // Taps a notification of another program. Its signal follows every one the daemon sent before it, so
    // once it is in, the earlier ones were handled.
    bool markerTapIn()
    {
        QSignalSpy marker(m_server.get(), &ql::platform::NotificationServer::actionInvoked);
        m_daemon->invokeAction(999);
        return ql::test::spinUntil([&] {
            return std::any_of(marker.cbegin(), marker.cend(),
                               [](const QList<QVariant>& args) { return args.at(0).toUInt() == 999u; });
        });
    }

    void serveTwoAlerts()
    {
        const ql::json::Json first = ql::test::alertJson(u"m1"_s, 1700000000000, u"First"_s);
        const ql::json::Json second = ql::test::alertJson(u"m2"_s, 1700000100000, u"Second"_s);
        m_run->server->on("GET", "/api/v2/notifications/messages", Reply::json(200, ql::test::alertsJson({second, first})));
        m_run->server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, ql::json::dump(first)));
        m_run->server->on("GET", "/api/v2/notifications/messages/m2", Reply::json(200, ql::json::dump(second)));
        ql::test::run(container().notifier(ql::alerts::messageListProvider)->refreshMessages());
    }
    /// The inbox page's state, as the communications tab holds it.
    void showInboxPage()
    {
        ql::setQmlProviderContainer(&container());
        m_inbox = std::make_unique<ql::pages::InboxPageState>();
    }
    void tap(const QString& payload)
    {
        const int before = m_daemon->calls.size();
        service()->showLocalNotification(9, u"Title"_s, std::nullopt, ql::json::parse(payload.toUtf8()));
        QVERIFY(ql::test::spinUntil([&] { return m_daemon->calls.size() == before + 1; }));
        m_daemon->invokeAction(m_daemon->calls.at(before).id);
    }
    int detailLoads(const QString& id) const
    {
        int count = 0;
        for (const ql::test::RecordedRequest& request : m_run->server->requests())
            count += request.method == "GET" && request.path == u"/api/v2/notifications/messages/"_s + id ? 1 : 0;
        return count;
    }

    ql::ProviderContainer& container() { return m_run->container(); }
    std::shared_ptr<ql::LocalNotificationService> service()
    {
        return ql::test::run(container().future(ql::localNotificationsServiceProvider));
    }
    /// Requests for alerts (lists and details) since the last clear.
    int alertRequests() const
    {
        int count = 0;
        for (const ql::test::RecordedRequest& request : m_run->server->requests())
            count += request.path.startsWith(u"/api/v2/notifications/messages"_s) ? 1 : 0;
        return count;
    }
    QStringList inboxIds()
    {
        QStringList ids;
        for (const auto& message : container().read(ql::alerts::messageListProvider).messages())
            ids << message->id.value_or(QString());
        return ids;
    }

    std::unique_ptr<FakeNotificationDaemon> m_daemon;
    std::shared_ptr<ql::platform::DesktopNotificationServer> m_server;
    std::shared_ptr<ql::platform::FakeTrayService> m_tray;
    std::shared_ptr<ql::platform::FakeWindowManager> m_window;
    std::unique_ptr<ql::test::InboxRun> m_run;
    std::unique_ptr<ql::pages::InboxPageState> m_inbox;
    QMetaObject::Connection m_taps;
    Calls m_calls;
};

#include "tst_notification_taps.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestNotificationTaps)
