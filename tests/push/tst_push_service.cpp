// The push stand-in (installation token, deliveries, chat pushes published by other members) and the
// push service over it: registration against the fake member API, foreground pushes and their
// duplicates, taps on push notifications, the initial message and background pushes.

#include "push_fixture.h"

#include "core/services/firebase_messaging_service.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "platform/push/fake_push_client.h"
#include "platform/push/installation_push_client.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_logging/log.h"
#include "ql_logging/ql_logger.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::FakePushClient;
using ql::InstallationPushClient;
using ql::MemorySecureStore;
using ql::PushAuthorizationStatus;
using ql::RemoteMessage;
using ql::test::PushWorld;
using ql::test::push;
using ql::test::run;

// The tests work at three levels: a push client alone, the service in a small container with a
// fake client, and the service in a PushWorld. The last kind shows what a push sets off; the first
// two check tokens, failures and log lines without a session.
class TestPushService : public QObject {
    Q_OBJECT

private:
    // Serves the tests without a PushWorld; a PushWorld initialises the logger again with a sink
    // of its own, and its tests read that one.
    std::shared_ptr<ql::test::CaptureSink> m_sink;

private slots:
    // Qt Test calls this before each test function and each data row, so captured lines don't
    // carry over.
    void init()
    {
        ql::QLLogger::resetForTesting();
        m_sink = std::make_shared<ql::test::CaptureSink>();
        ql::QLLogger::initialize({m_sink});
    }

    void tokenIsMadeOnceAndKeptInItsOwnEntry()
    {
        auto store = std::make_shared<MemorySecureStore>();
        // An entry with a similar name is there beforehand to show that the client neither reads
        // it as its token nor overwrites it.
        store->setEntries({{u"deviceToken"_s, u"server-side"_s}});
        InstallationPushClient client(store);

        const QString token = run(client.getToken());
        QCOMPARE(token.size(), 43);
        QCOMPARE(store->entries().value(InstallationPushClient::tokenKey()), token);
        QCOMPARE(store->entries().value(u"deviceToken"_s), u"server-side"_s);
        QCOMPARE(run(client.getToken()), token);

        // A second client (the next start) reads the same token back.
        InstallationPushClient later(store);
        QCOMPARE(run(later.getToken()), token);
        // Three requests by two clients add up to one write; the entries preset above are not
        // counted.
        QCOMPARE(store->writeCount(), 1);
        // A token that reached a log line must be masked by the redaction.
        QVERIFY(!ql::Log::redact(u"token "_s + token).contains(token));
    }

    // The second request is made without waiting for the first. If each looked in the store and
    // made its own token, the values would differ and there would be two writes.
    void concurrentFirstRequestsShareOneToken()
    {
        auto store = std::make_shared<MemorySecureStore>();
        InstallationPushClient client(store);
        const auto first = ql::test::observe(client.getToken());
        const auto second = ql::test::observe(client.getToken());
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));
        // A request that failed is also done but has no value, so this comes before the values are
        // dereferenced.
        QVERIFY(first->value && second->value);
        QCOMPARE(*first->value, *second->value);
        QCOMPARE(store->writeCount(), 1);
    }

    void unregisterDeletesTheTokenAndTheNextRequestMakesANewOne()
    {
        auto store = std::make_shared<MemorySecureStore>();
        // A second entry shows that the deletion removes the token's key and not the whole store.
        store->setEntries({{u"pushConfiguration"_s, u"{}"_s}});
        InstallationPushClient client(store);
        const QString token = run(client.getToken());
        run(client.deleteToken());
        QVERIFY(!store->entries().contains(InstallationPushClient::tokenKey()));
        QVERIFY(store->entries().contains(u"pushConfiguration"_s));

        const QString next = run(client.getToken());
        // The same client is used again, so this also shows that it doesn't go on returning a
        // token remembered from before the deletion.
        QVERIFY(next != token);
        QCOMPARE(store->entries().value(InstallationPushClient::tokenKey()), next);
    }

    void secureStoreFailuresReachTheCaller()
    {
        auto store = std::make_shared<MemorySecureStore>();
        store->failOn(MemorySecureStore::Operation::Write, InstallationPushClient::tokenKey());
        InstallationPushClient client(store);
        // runToEnd keeps the exception in the outcome, where run would pass it on and end the
        // test.
        const auto outcome = ql::test::runToEnd(client.getToken());
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        // After a failed write no token may look stored.
        QVERIFY(!store->entries().contains(InstallationPushClient::tokenKey()));

        store->clearFailures();
        // Nothing is stored at this point, as the write above failed. The removal still fails, so
        // deleteToken asks the store even without a stored token.
        store->failOn(MemorySecureStore::Operation::Remove, InstallationPushClient::tokenKey());
        const auto removal = ql::test::runToEnd(client.deleteToken());
        QVERIFY(removal->failure);
    }

    void serviceProviderInitialisesWithTheFlavourAndUnregisters()
    {
        auto fake = std::make_shared<FakePushClient>(u"push-1"_s);
        // Only the push client is replaced, so the service has to come up without a session or a
        // member API.
        ql::ProviderContainer container({ql::pushClientProvider.overrideWithValue(fake)});
        const auto service = run(container.future(ql::firebaseMessagingServiceProvider));
        QVERIFY(service->topics().isEmpty());
        QCOMPARE(service->flavor(), std::optional(ql::AppFlavor::prod));
        QCOMPARE(run(service->getToken()), u"push-1"_s);

        run(service->unregisterNotifications());
        QCOMPARE(fake->deletions(), 1);
        QVERIFY(fake->isDeleted());
        // Compares the whole log: start-up and getToken must add no line of their own.
        QCOMPARE(m_sink->lines(), QStringList {u"DEBUG [FirebaseMessagingService]  Unregistering from FCM notifications"_s});
    }

    void unregisterFailureReachesTheCallerAfterTheLine()
    {
        auto fake = std::make_shared<FakePushClient>();
        // The failure is set before the service exists, and start-up still succeeds because it
        // doesn't delete anything.
        fake->failDeletion(std::make_exception_ptr(ql::Exception("push service unreachable")));
        ql::ProviderContainer container({ql::pushClientProvider.overrideWithValue(fake)});
        const auto service = run(container.future(ql::firebaseMessagingServiceProvider));
        const auto outcome = ql::test::runToEnd(service->unregisterNotifications());
        QVERIFY(outcome->failure);
        QVERIFY(outcome->failureText().contains(u"push service unreachable"_s));
        // The line is written before the deletion is tried, so it is there although the deletion
        // fails.
        QCOMPARE(m_sink->lines().size(), 1);
        QVERIFY(!fake->isDeleted());
    }

    // Another member's device publishes the chat push on the chat's push channel; its push-service data
    // arrives here as a foreground push.
    void publishedChatPushArrivesAsAForegroundPush_data()
    {
        QTest::addColumn<QByteArray>("published");
        // An empty text means that no push may arrive at all.
        QTest::addColumn<QString>("delivered");
        QTest::newRow("chat push")
            << QByteArray(
                   R"({"pn_fcm":{"android":{"data":{"conversation":"ctx-1","senderContactId":"42","push_purpose":"Secure Collaboration","alert":"New Secure Message"},"priority":"high"}},"pn_apns":{"aps":{}},"isQlx":true})")
            << uR"({"conversation":"ctx-1","senderContactId":"42","push_purpose":"Secure Collaboration","alert":"New Secure Message"})"_s;
        // The number `n` and the object `o` are dropped while "conversation" stays, so one odd
        // member doesn't cost the whole push.
        QTest::newRow("members that are no text are left out")
            << QByteArray(R"({"pn_fcm":{"android":{"data":{"conversation":"ctx-1","n":7,"o":{}}}}})")
            << uR"({"conversation":"ctx-1"})"_s;
        QTest::newRow("no push-service part") << QByteArray(R"({"pn_apns":{"aps":{}},"isQlx":true})") << QString();
        // From here the input has the wrong shape at a different depth: first the data, then the
        // root. Both must be refused without an exception.
        QTest::newRow("data that is no object") << QByteArray(R"({"pn_fcm":{"android":{"data":"x"}}})") << QString();
        QTest::newRow("not an object") << QByteArray(R"(["pn_fcm"])") << QString();
    }

    void publishedChatPushArrivesAsAForegroundPush()
    {
        QFETCH(QByteArray, published);
        QFETCH(QString, delivered);
        FakePushClient client;
        QList<RemoteMessage> pushes;
        QObject::connect(&client, &ql::PushClient::message, [&](const RemoteMessage& message) { pushes << message; });
        // The return value tells whether a push was made of the input. The signal has been emitted
        // by the time the call returns, so the list can be checked without running the event loop.
        QCOMPARE(client.deliverPublishedPush(ql::json::parse(published), u"17000000000000000"_s), !delivered.isEmpty());
        if (delivered.isEmpty()) {
            QVERIFY(pushes.isEmpty());
            return;
        }
        QCOMPARE(pushes.size(), 1);
        // Compares text, so the order of the members counts too: "senderContactId",
        // "push_purpose", "alert" is the published order, not the alphabetical one.
        QCOMPARE(QString::fromUtf8(ql::json::dump(pushes[0].data)), delivered);
        QCOMPARE(pushes[0].messageId, std::optional(u"17000000000000000"_s));
        // Without a notification part the push is data only, even though "alert" is among its
        // data.
        QVERIFY(!pushes[0].notification);
    }

    // Handing the message out must also clear it; otherwise each mounting of the home page would
    // open the same alert again.
    void initialMessageIsHandedOutOnce()
    {
        InstallationPushClient client(std::make_shared<MemorySecureStore>());
        QCOMPARE(run(client.requestPermission({})), PushAuthorizationStatus::authorized);
        // Asking before anything is set gives an empty answer, and doesn't use up the message set
        // afterwards.
        QVERIFY(!run(client.getInitialMessage()));
        client.setInitialMessage(push(u"p1"_s, R"({"messageId":"m1"})"));
        QCOMPARE(run(client.getInitialMessage())->messageId, std::optional(u"p1"_s));
        QVERIFY(!run(client.getInitialMessage()));
    }

    void initReadiesTheClientAndTheLocalNotifications()
    {
        PushWorld world;
        const auto service = world.service();
        // Getting the service from its provider is enough to initialise the client; no
        // registration has taken place yet.
        QCOMPARE(world.client().initializations(), 1);
        const ql::PushPresentationOptions options = world.client().foregroundPresentationOptions();
        QVERIFY(options.alert && options.badge && options.sound);
        QVERIFY(world.client().hasBackgroundHandler());
        const auto notifications = run(world.container().future(ql::localNotificationsServiceProvider));
        // The service must have brought this up itself or waited for it, as foreground pushes are
        // handed to it.
        QVERIFY(notifications->isSetUp());
    }

    void initFailsWithoutLocalNotifications()
    {
        // This override is passed as an extra one, so it takes the place of the recording
        // notifications.
        PushWorld world({ql::localNotificationsServiceProvider.overrideWith(
            [](ql::Ref) -> QCoro::Task<std::shared_ptr<ql::LocalNotificationService>> {
                // The lambda has no co_await or co_return, so it throws on the call itself, before
                // there is a Task. The failure must reach the future of the push service all the
                // same.
                throw ql::Exception("notification client unavailable");
            })});
        const auto outcome = ql::test::runToEnd(world.container().future(ql::firebaseMessagingServiceProvider));
        QVERIFY(outcome->failure);
        QVERIFY(outcome->failureText().contains(u"notification client unavailable"_s));
    }

    // Each mounting of the home page registers again: permission, token, device update.
    void everyRegistrationSendsTheTokenWithoutLoggingIt()
    {
        PushWorld world;
        world.signIn();
        const auto service = world.service();
        const auto first = world.mount();
        // Stands for the home page being taken down; the device known to the member API stays,
        // which is why the next mounting patches.
        for (const QMetaObject::Connection& subscription : first)
            QObject::disconnect(subscription);
        const auto second = world.mount();

        QCOMPARE(world.deviceCalls(),
                 (QStringList {u"POST /api/v2/contacts/devices"_s, u"PATCH /api/v2/contacts/devices/dev-1"_s}));
        for (const ql::test::RecordedRequest& request : world.server.requests()) {
            // Both the POST and the PATCH must carry the token, not just the first registration.
            if (request.path.startsWith(u"/api/v2/contacts/devices"_s))
                QCOMPARE(ql::json::parse(request.body)["token"], "stand-in-token-0123456789");
        }
        // The permission is asked for again on the second mounting, although the first was already
        // granted.
        QCOMPARE(world.client().permissionRequests().size(), 2);
        const ql::PushPermissionRequest asked = world.client().permissionRequests().at(0);
        QVERIFY(asked.alert && asked.badge && asked.sound);
        QVERIFY(!asked.announcement && !asked.carPlay && !asked.criticalAlert && !asked.provisional);
        QCOMPARE(world.sink->count(u"DEBUG [FCM device token======================]  Device token received"_s), 2);
        // The log says that a token was received, twice, but its text must not appear anywhere in
        // the captured output.
        QVERIFY2(!world.sink->contains(u"stand-in-token-0123456789"_s), qPrintable(world.sink->all()));
        // Foreground and opened-app pushes; notification taps are the app shell's, not the registration's.
        QCOMPARE(second.size(), 2);
    }

    // Only a full authorisation listens to foreground pushes; opened-app pushes, the initial message and
    // the token work whatever the answer.
    void permissionDecidesForegroundPushesOnly_data()
    {
        QTest::addColumn<PushAuthorizationStatus>("status");
        // When set, the permission request throws and the status of the row plays no part.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<QString>("logged");
        QTest::newRow("authorised") << PushAuthorizationStatus::authorized << false << true << QString();
        QTest::newRow("denied") << PushAuthorizationStatus::denied << false << false
                                << u"DEBUG [FCM notification permission ======================]  Permission denied by user"_s;
        // Provisional permission counts as a refusal here, down to the same log line.
        QTest::newRow("provisional")
            << PushAuthorizationStatus::provisional << false << false
            << u"DEBUG [FCM notification permission ======================]  Permission denied by user"_s;
        // Uses the authorised status on purpose: a failed request must not pass for a granted one.
        QTest::newRow("request failed")
            << PushAuthorizationStatus::authorized << true << false
            << u"ERROR [Failed to request firebase notification permissions]  permission service gone"_s;
    }

    void permissionDecidesForegroundPushesOnly()
    {
        QFETCH(PushAuthorizationStatus, status);
        QFETCH(bool, fails);
        QFETCH(bool, foreground);
        QFETCH(QString, logged);
        PushWorld world;
        world.signIn();
        // Permission answer and initial message are set before mounting, because the registration
        // asks for both.
        world.client().answerPermission(status,
                                        fails ? std::make_exception_ptr(ql::Exception("permission service gone")) : nullptr);
        world.client().setInitialMessage(push(u"p0"_s, R"({"accountId":"acc-1","messageId":"m0"})"));
        const auto service = world.service();
        const auto subscriptions = world.mount();
        // One subscription is for opened-app pushes and is there in every row; the second is for
        // foreground pushes.
        QCOMPARE(subscriptions.size(), foreground ? 2 : 1);
        if (!logged.isEmpty())
            QVERIFY2(world.sink->lines().join(u'\n').contains(logged), qPrintable(world.sink->all()));

        // Is sent in every row; without the permission nobody listens, so "m1" must leave no line.
        world.client().deliverForeground(push(u"p1"_s, R"({"messageId":"m1"})"));
        world.client().deliverOpenedApp(push(u"p2"_s, R"({"messageId":"m2"})"));
        // Kept in the order of events: the initial message is handled while mounting, before the
        // two deliveries. An authorised row ends with six lines, the others with four.
        QStringList expected {u"open m0"_s, uR"(chat getInitialMessage {"accountId":"acc-1","messageId":"m0"})"_s};
        if (foreground)
            expected << uR"(alert path {"messageId":"m1"})"_s << uR"(chat onMessage {"messageId":"m1"})"_s;
        expected << u"open m2"_s << uR"(chat onMessageOpenedApp {"messageId":"m2"})"_s;
        // Waiting for at least this many lines lets a surplus line show up in the comparison below
        // instead of as a timeout.
        QVERIFY(ql::test::spinUntil([&] { return world.calls->size() >= expected.size(); }));
        QCOMPARE(*world.calls, expected);
    }

    // The identifier is recorded before anything waits; a push without one is never taken for a duplicate.
    void foregroundDuplicatesAreDropped_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        // How many of the two deliveries get through.
        QTest::addColumn<int>("handled");
        QTest::newRow("same identifier") << std::optional(u"p1"_s) << 1;
        QTest::newRow("no identifier") << std::optional<QString>() << 2;
        // Treated like a missing identifier; otherwise the second push without one would be lost
        // as a duplicate.
        QTest::newRow("empty identifier") << std::optional(QString()) << 2;
    }

    void foregroundDuplicatesAreDropped()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(int, handled);
        PushWorld world;
        const auto service = world.service();
        const auto subscriptions = world.mount();
        // Both pushes have the same data, so the identifier of the push service alone can make the
        // difference, not the "messageId" in the data.
        world.client().deliverForeground(push(id, R"({"messageId":"m1"})"));
        // Sent without a wait in between, so the first identifier must already be recorded while
        // the first push may still be in progress.
        world.client().deliverForeground(push(id, R"({"messageId":"m1"})"));
        // A handled push leaves two lines, one from the alert path and one from the chat handler:
        // 2 lines for one push, 4 for two.
        QVERIFY(ql::test::spinUntil([&] { return world.calls->size() >= 2 * handled; }));
        QCOMPARE(world.calls->count(uR"(alert path {"messageId":"m1"})"_s), handled);
        QCOMPARE(world.calls->count(uR"(chat onMessage {"messageId":"m1"})"_s), handled);
        // With one push handled, one is reported as a duplicate; with two handled, none is.
        QCOMPARE(world.sink->count(u"DEBUG [onMessage.listen]  Duplicate message found, not notifiying"_s), 2 - handled);
        // A repeated identifier is kept once, and an empty or missing one is not kept. The
        // mounting fetched the service by itself, so this also relies on the provider giving out
        // one instance.
        QCOMPARE(service->seenMessageIds(), id && !id->isEmpty() ? QStringList {*id} : QStringList {});

        // Cancelled subscriptions hear nothing more.
        for (const QMetaObject::Connection& subscription : subscriptions)
            QObject::disconnect(subscription);
        world.calls->clear();
        // Uses a new identifier, so that silence can't be explained by the duplicate check.
        world.client().deliverForeground(push(u"p9"_s, R"({"messageId":"m9"})"));
        world.client().deliverOpenedApp(push(u"p9"_s, R"({"messageId":"m9"})"));
        // Lets work that is already queued run first; an empty list right after the delivery would
        // prove little.
        QCoreApplication::processEvents();
        QVERIFY(world.calls->isEmpty());
    }

    // A tap on a push notification the system showed: the journey after two seconds, or the alert of the
    // current account; the chat push handler sees it in every case.
    void openedAppPushes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected"); // "chat" stands for the chat push handler's call
        // The action wins over "messageId": the journey is opened and the alert m1 is not.
        QTest::newRow("journey") << QByteArray(R"({"action":"escortlineCheckIn","messageId":"m1"})")
                                 << QStringList {u"chat"_s, u"journey"_s};
        // A tap without "accountId" still opens the alert, unlike the initial message.
        QTest::newRow("alert") << QByteArray(R"({"messageId":"m1"})") << QStringList {u"open m1"_s, u"chat"_s};
        QTest::newRow("alert of the account")
            << QByteArray(R"({"accountId":"acc-1","messageId":"m1"})") << QStringList {u"open m1"_s, u"chat"_s};
        // An alert of another account isn't opened, but the chat handler still gets the push.
        QTest::newRow("alert of another account")
            << QByteArray(R"({"accountId":"acc-2","messageId":"m1"})") << QStringList {u"chat"_s};
        QTest::newRow("chat") << QByteArray(R"({"conversation":"ctx-1"})") << QStringList {u"chat"_s};
    }

    void openedAppPushes()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        PushWorld world;
        world.signIn();
        const auto service = world.service();
        const auto subscriptions = world.mount();
        world.client().deliverOpenedApp(push(u"p1"_s, data));
        // Parsing and dumping gives the text in the form the recorder writes, whatever the spacing
        // of the row.
        const QString chat = u"chat onMessageOpenedApp "_s + QString::fromUtf8(ql::json::dump(ql::json::parse(data)));
        // The anchors limit this to entries that are exactly "chat"; "open m1" and "journey" stay
        // as they are.
        expected.replaceInStrings(QRegularExpression(u"^chat$"_s), chat);
        // This line appears in every row, and after "open m1" where there is one, so nothing but
        // the journey can still be due.
        QVERIFY(ql::test::spinUntil([&] { return world.calls->contains(chat); }));
        if (expected.contains(u"journey"_s)) {
            // The clock is stepped to 1999 ms and then to 2000 ms, so the journey may open neither
            // early nor late. No real time is spent on it.
            world.run->clock.advance(1999ms);
            QVERIFY(!world.calls->contains(u"journey"_s));
            world.run->clock.advance(1ms);
        }
        // Compares the full list, so a row without an alert or a journey also proves that none was
        // opened.
        QCOMPARE(*world.calls, expected);
    }

    // The push that launched the program opens its alert only with both "accountId" (the current
    // account's) and "messageId"; the chat push handler sees it in every case.
    void initialMessage_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("opens");
        QTest::newRow("account and alert") << QByteArray(R"({"accountId":"acc-1","messageId":"m1"})") << true;
        // Here a missing account is enough to keep the alert closed, while a tap with the same
        // data opens it.
        QTest::newRow("no account") << QByteArray(R"({"messageId":"m1"})") << false;
        QTest::newRow("another account") << QByteArray(R"({"accountId":"acc-2","messageId":"m1"})") << false;
        // The same action that starts the journey on a tap changes nothing here: the alert opens
        // as in the first row.
        QTest::newRow("journey action is not consulted")
            << QByteArray(R"({"accountId":"acc-1","messageId":"m1","action":"escortlineCheckIn"})") << true;
    }

    void initialMessage()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, opens);
        PushWorld world;
        world.signIn();
        // Must be set before mounting, as the registration fetches it once.
        world.client().setInitialMessage(push(u"p1"_s, data));
        const auto service = world.service();
        const auto subscriptions = world.mount();
        const QString chat = u"chat getInitialMessage "_s + QString::fromUtf8(ql::json::dump(ql::json::parse(data)));
        // The chat handler is called after the opener, so an alert that was going to open is
        // already in the list.
        QVERIFY(ql::test::spinUntil([&] { return world.calls->contains(chat); }));
        const QStringList expected = opens ? QStringList {u"open m1"_s, chat} : QStringList {chat};
        QCOMPARE(*world.calls, expected);
        QCOMPARE(world.sink->count(u"DEBUG [registerNotification]  getInitialMessage"_s), 1);
        // The warning is for an account that doesn't match; the row without an account is not
        // checked for it.
        if (!opens && data.contains("acc-2"))
            QVERIFY(world.sink->contains(u"WARN [registerNotification]"_s));

        // A second mounting finds no initial message any more.
        world.calls->clear();
        // mount() returns after the device update has ended, and by then a repeated initial
        // message would have had its chance to appear.
        const auto again = world.mount();
        QVERIFY(world.calls->isEmpty());
    }

    // A background push reaches the chat push handler of a container of its own, never the alert path.
    void backgroundPushesGoToTheChatHandlerOfTheirOwnContainer()
    {
        PushWorld world;
        const auto service = world.service();
        const auto subscriptions = world.mount();

        // Runs the background handler installed by the service to its end, with the app's
        // container still alive beside it.
        run(world.client().deliverBackground(push(u"p1"_s, R"({"conversation":"ctx-1","messageId":"m1"})")));
        QVERIFY(world.calls->isEmpty()); // the app's own handler and alert path are not involved

        // Has a list of its own, so a call by the handler given to the background container can't
        // be mixed up with one by the app's.
        auto background = std::make_shared<QStringList>();
        auto fake = std::make_shared<FakePushClient>();
        // Starts from the overrides the program itself uses for background pushes, and adds just
        // the fake client and the recorder.
        std::vector<ql::Override> overrides = run(ql::app::backgroundPushOverrides());
        overrides.push_back(ql::pushClientProvider.overrideWithValue(fake));
        overrides.push_back(ql::sm::qlSecureMessagingPushNotificationHandler.overrideWithValue(
            std::make_shared<ql::test::RecordingChatHandler>(background)));
        run(ql::app::handleBackgroundMessage(std::move(overrides), push(u"p1"_s, R"({"conversation":"ctx-1"})")));
        // The same recorder class now reports the kind onBackgroundMessage, and exactly once.
        QCOMPARE(*background, QStringList {uR"(chat onBackgroundMessage {"conversation":"ctx-1"})"_s});
        // The background container sets up its own push client rather than using the one of the
        // app.
        QCOMPARE(fake->initializations(), 1);
        QVERIFY(world.calls->isEmpty());
    }
};

#include "tst_push_service.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication and no GUI, which is enough for the event loop that the
// waiting helpers and processEvents need.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestPushService)
