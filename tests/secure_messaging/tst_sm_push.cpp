// The chat push handler against the program's router, notification client and tap handling: which
// pushes show the chat's notification, its texts and payload, taps on it, opening a chat that this
// device has not joined (the join answered by the kit's server), and the native chat channel.

#include "sm_routes_fixture.h"

#include "kit/task_outcome.h"
#include "platform/window_manager/window_manager.h"
#include "platform_plugins/channel_calls.h"
#include "ql_platform_channels/method_channel.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_channel.h"

#include <QWindow>
#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::sm;
using ql::test::ChatRouterRun;
using ql::test::Reply;
using ql::test::run;
using Handler = QLSecureMessagingPushNotificationHandler;

namespace {

// Wraps raw JSON bytes as the push that the handler receives. The message id is the same for each
// push, so a test that sends several tells them apart by their data and their order.
RemoteMessage pushOf(const QByteArray& data)
{
    RemoteMessage message;
    message.messageId = u"push-1"_s;
    message.data = json::parse(data);
    return message;
}

// Extras for pushing a chat location straight to the router. A chat route without a text for both
// keys shows the error page, so both must be here; the values themselves are not read back by
// these tests.
QVariantMap chatExtra()
{
    return {{u"channel"_s, u"c"_s}, {u"appBarTitle"_s, u"t"_s}};
}

/// Lets started work run: what it would show is shown by then (no waiting on time).
void settle()
{
    // One handled event can post the next, so a single pass is not enough; twenty passes let such
    // a chain run out and still end. Tests use this before they claim that nothing happened, and
    // spinUntil where something must happen.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Builds the server's answer to a join request. "Team" is the title the opened chat must end up
// with, and channel is the value that tells the joined page from the one pushed before the join.
// The cipher has to be boxed for this device's own key pair, which is why the caller passes it in.
QByteArray joinReply(const QString& context, const QString& channel, const json::Json& cipher)
{
    return json::dump(
        json::Json {{"channelName", "Team"},
                    {"contextString", context.toStdString()},
                    {"chatType", "DIRECTORY"},
                    {"cipher", cipher},
                    {"contactIds", json::Json::array({456, 777})},
                    {"invitedContactIds", json::Json::array()},
                    {"pubNub", json::Json {{"authKey", "a"},
                                           {"channel", channel.toStdString()},
                                           {"publishKey", "pk-1"},
                                           {"subscribeKey", "sk-1"},
                                           {"devKeySet", json::Json {{"publishKey", "p"}, {"subscribeKey", "s"}}}}}});
}

// Has neither a type nor a conversation, so it matches neither of the two chat push shapes.
const QByteArray kNotChat = R"({"messageId":"m-1","accountId":"a-1"})";
// An invitation names its chat in "contextString" and the invited members in one comma-separated
// text. The fixture's own member is contact 456, so "1,456" invites this member and 777 is
// somebody else inviting.
const QByteArray kInvitation = R"({"type":"CHAT_INVITATION","contextString":"ctx-a","contactId":"777","newToChatIds":"1,456"})";
// 4567 begins with 456: a plain text search in the list would find this member here, although the
// invitation is for contacts 1 and 4567. The ids have to be compared whole.
const QByteArray kInvitationForOthers =
    R"({"type":"CHAT_INVITATION","contextString":"ctx-a","contactId":"777","newToChatIds":"1,4567"})";
// The list does name this member, yet the inviter is the same contact 456. Being the sender has to
// win over being invited.
const QByteArray kInvitationFromMe =
    R"({"type":"CHAT_INVITATION","contextString":"ctx-a","contactId":"456","newToChatIds":"456"})";
// A message push names its chat in "conversation" and has no type. Its alert text differs from
// what the tests expect to see, because the notification's body comes from newMessageBody and not
// from the push.
const QByteArray kNewMessage =
    R"({"conversation":"ctx-a","senderContactId":"777","push_purpose":"chat","alert":"New Secure Message"})";
const QByteArray kNewMessageFromMe = R"({"conversation":"ctx-a","senderContactId":"456","push_purpose":"chat","alert":"x"})";
// "ibc_12" is the beginning of "ibc_123", for the case where the longer one is open. It also lacks
// push_purpose and alert, so showing a notification must not depend on either of them.
const QByteArray kNewMessageShorter = R"({"conversation":"ibc_12","senderContactId":"777"})";

} // namespace

// Qt Test runs each private slot as a test function, and once per row where a slot of the same
// name ending in _data fills a table. Each run builds its own fixture, so the shown notifications,
// the clock, the last tap and the router's stack start afresh.
class TestSmPush : public QObject {
    Q_OBJECT

private slots:
    // kind × data × what is on screen → the notification's body, or none.
    void pushTable_data()
    {
        // The columns follow the order in which the rows stream their values. An empty body means
        // that no notification may appear; otherwise it is the exact text expected.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("body");

        const QString invited = Handler::invitationBody();
        const QString message = Handler::newMessageBody();
        const QString home = u"/home"_s;
        const QString chat = u"/123/chat/ctx-a"_s;
        const QString detail = u"/123/chat/ctx-a/detail"_s;
        const QString other = u"/123/chat/ctx-b"_s;
        // Both kinds run through the same fifteen cases. They differ in four: a chat push whose
        // chat or detail page is on screen is dropped for onMessage, but still shown for
        // onBackgroundMessage.
        for (const QString& kind : {u"onMessage"_s, u"onBackgroundMessage"_s}) {
            const bool fg = kind == u"onMessage"_s;
            // Starts a row whose name carries the kind and streams the kind as its first value, so
            // each call below goes on with the data column.
            const auto row = [&kind](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", qPrintable(kind), name) << kind;
            };
            row("not chat") << kNotChat << true << home << u""_s;
            row("invitation") << kInvitation << true << home << invited;
            row("invitation, its chat open") << kInvitation << true << chat << (fg ? u""_s : invited);
            row("invitation, its detail open") << kInvitation << true << detail << (fg ? u""_s : invited);
            row("invitation, another chat open") << kInvitation << true << other << invited;
            row("invitation of others") << kInvitationForOthers << true << home << u""_s;
            row("invitation from me") << kInvitationFromMe << true << home << u""_s;
            // Without a device an invitation shows nothing, while a new message in the same state
            // is still shown, as the row "message, no device" expects.
            row("invitation, no device") << kInvitation << false << home << u""_s;
            row("message") << kNewMessage << true << home << message;
            row("message, its chat open") << kNewMessage << true << chat << (fg ? u""_s : message);
            row("message, its detail open") << kNewMessage << true << detail << (fg ? u""_s : message);
            row("message, another chat open") << kNewMessage << true << other << message;
            row("message from me") << kNewMessageFromMe << true << home << u""_s;
            row("message, no device") << kNewMessage << false << home << message;
            // The open chat ibc_123 is not the push's chat ibc_12. If the handler compared by
            // prefix, it would take the chat as being on screen and drop the notification.
            row("message, a longer context string open") << kNewMessageShorter << true << u"/123/chat/ibc_123"_s << message;
        }
        // These three get a push that would be shown for the kinds above, from the home screen and
        // with a device, so the kind alone is what keeps the notification away.
        QTest::newRow("getInitialMessage") << u"getInitialMessage"_s << kNewMessage << true << home << u""_s;
        QTest::newRow("onMessageOpenedApp") << u"onMessageOpenedApp"_s << kNewMessage << true << home << u""_s;
        QTest::newRow("unknown kind") << u"onSomething"_s << kNewMessage << true << home << u""_s;
    }

    // Puts the row's screen on top, hands the push to the handler and compares what reached the
    // notification server. Where a notification is expected, the test also clicks it and checks
    // the payload that comes out of the tap stream.
    void pushTable()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, data);
        QFETCH(bool, device);
        QFETCH(QString, screen);
        QFETCH(QString, body);
        ChatRouterRun r(device);
        // Makes ctx-a a chat this device knows. The detail page needs that, since its route shows
        // the error page for a chat that is not cached.
        r.chat.cacheChat(u"a"_s);
        // The router starts at /home, so pushing it as well would stack a second home page.
        if (screen != u"/home"_s)
            run(r.router->push(screen, chatExtra()));
        QStringList payloads;
        // Subscribed before the push is handled, so the payload of the click further down cannot
        // be missed.
        const auto listening = selectNotificationStream().subscribe([&payloads](const QString& p) { payloads << p; });

        run(r.handler->handleFirebaseMessage(kind, pushOf(data)));
        settle();

        if (body.isEmpty()) {
            // Holds weight only after the settle above: without it, a notification that is still
            // on its way would count as none.
            QCOMPARE(r.notifications->shown.size(), 0);
        } else {
            // The handler's task may end before the notification reaches the server, hence the
            // wait. The settle after it gives a second, unwanted notification time to appear
            // before the count must be exactly one.
            QVERIFY(ql::test::spinUntil([&r] { return !r.notifications->shown.isEmpty(); }));
            settle();
            QCOMPARE(r.notifications->shown.size(), 1);
            const platform::DesktopNotification& shown = r.notifications->shown.first();
            QCOMPARE(shown.summary, u"Quillorane Secure Messaging"_s);
            QCOMPARE(shown.body, body);
            QCOMPARE(shown.appName, u"Quillorane"_s);
            // The payload as the tap hands it on: the push's whole data and the time of showing.
            r.notifications->click(1);
            QVERIFY(ql::test::spinUntil([&payloads] { return !payloads.isEmpty(); }));
            // The payload is compared as text, so it must match the dump of this object exactly:
            // the push's data unchanged under "data" and the time in milliseconds under "_ts". The
            // fixture's clock is not advanced in this test, so its time now is still the time of
            // showing.
            json::Json expected = json::Json::object();
            expected["data"] = json::parse(data);
            expected["_ts"] = r.chat.fx->clock.now().toMSecsSinceEpoch();
            QCOMPARE(payloads.first(), QString::fromUtf8(json::dump(expected)));
        }
        QObject::disconnect(listening);
        // These two kinds must leave a trace in the log as well as show nothing. For
        // getInitialMessage the log has to contain "====[this shouldn't be called]
        // _getInitialMessage, ". The unknown kind is not checked for a log line.
        if (kind == u"getInitialMessage"_s || kind == u"onMessageOpenedApp"_s) {
            const QString line = u"====[this shouldn't be called] _"_s + kind + u", "_s;
            QVERIFY2(r.chat.fx->log->lines().join(u'\n').contains(line), qPrintable(r.chat.fx->log->lines().join(u'\n')));
        }
    }

    // "The member looks at the chat" is the main window shown (not in the tray, not minimised) with the
    // chat or its detail on top: the program's window manager over a real window decides, for pushes and
    // for the native channel's question.
    void pushFollowsTheWindow_data()
    {
        QTest::addColumn<QString>("window"); // "shown", "hidden" (closed to the tray), "minimised"
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("body");

        const QString message = Handler::newMessageBody();
        const QString invited = Handler::invitationBody();
        // Three window states with five cases each. The window matters where the push's own chat
        // is on top: shown gives no notification, hidden or minimised gives one. With another chat
        // or home on top, the notification appears in all three states.
        for (const QString& window : {u"shown"_s, u"hidden"_s, u"minimised"_s}) {
            const bool looking = window == u"shown"_s;
            const auto row = [&window](const char* name) -> QTestData& {
                return QTest::addRow("%s, %s", qPrintable(window), name) << window;
            };
            row("message, its chat open") << u"/123/chat/ctx-a"_s << kNewMessage << (looking ? u""_s : message);
            row("message, its detail open") << u"/123/chat/ctx-a/detail"_s << kNewMessage << (looking ? u""_s : message);
            row("invitation, its chat open") << u"/123/chat/ctx-a"_s << kInvitation << (looking ? u""_s : invited);
            row("message, another chat open") << u"/123/chat/ctx-b"_s << kNewMessage << message;
            row("message, home") << u"/home"_s << kNewMessage << message;
        }
    }

    void pushFollowsTheWindow()
    {
        QFETCH(QString, window);
        QFETCH(QString, screen);
        QFETCH(QByteArray, data);
        QFETCH(QString, body);
        // As the program makes it: the window manager over the app's main window.
        QWindow main;
        main.resize(400, 600);
        // The manager works on the window by pointer. The window is declared before the manager
        // and the fixture, so it is destroyed after both.
        auto manager = std::make_shared<platform::QWindowManager>(&main);
        // Overrides the provider so that the handler and the native channel both ask this manager
        // about the real window. The cast gives the value the interface type instead of the
        // concrete class.
        ChatRouterRun r(true, {platform::windowManagerProvider.overrideWithValue(
                                  std::static_pointer_cast<platform::WindowManager>(manager))});
        r.chat.cacheChat(u"a"_s);
        if (screen != u"/home"_s)
            run(r.router->push(screen, chatExtra()));
        // Each state is reached from a shown window, as in the running program: hidden means shown
        // and then hidden, not never shown.
        main.show();
        if (window == u"hidden"_s)
            main.hide();
        else if (window == u"minimised"_s)
            main.showMinimized();
        // Checks the window state as the handler sees it before any push is sent, so a wrong state
        // fails here and not later as a puzzling notification count.
        QCOMPARE(r.handler->isWindowShown(), window == u"shown"_s);

        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(data)));
        settle();
        if (body.isEmpty()) {
            QCOMPARE(r.notifications->shown.size(), 0);
        } else {
            QVERIFY(ql::test::spinUntil([&r] { return !r.notifications->shown.isEmpty(); }));
            QCOMPARE(r.notifications->shown.first().body, body);
        }

        // The native channel asks the same question.
        channels::BinaryMessenger messenger;
        // Installs the channel on a messenger of this test's own and with the same container, so
        // its answer rests on the same router and window as the push above.
        sm::installSecureMessagingChannel(r.chat.container().read(screenRefProvider), &messenger);
        // The question is the same for each row: a message in ctx-a from 777, who is not this
        // member. The answer therefore depends on the window and the screen alone, whatever push
        // the row sent.
        channels::EncodableMap arguments;
        arguments.emplace_back(channels::EncodableValue(u"conversation"_s), channels::EncodableValue(u"ctx-a"_s));
        arguments.emplace_back(channels::EncodableValue(u"senderContactId"_s), channels::EncodableValue(u"777"_s));
        // The answer comes through a callback. The empty optional tells "not answered yet" from an
        // answer that holds a null or false value.
        std::optional<channels::MethodResponse> response;
        channels::MethodChannel(&messenger, kSecureMessagingChannelName)
            .invokeMethod(u"shouldPresentChatNotification"_s, channels::EncodableValue(arguments),
                          [&response](const channels::MethodResponse& got) { response = got; });
        QVERIFY(ql::test::spinUntil([&response] { return response.has_value(); }));
        // The prefix test takes in the chat and its detail page but not ctx-b. For example, a
        // shown window on /123/chat/ctx-b is not looking at ctx-a, so the channel must answer
        // true.
        const bool looking = window == u"shown"_s && screen.startsWith(u"/123/chat/ctx-a"_s);
        QCOMPARE(response->result, channels::EncodableValue(!looking));
    }

    // First checks the identifier function by itself, then its effect on the server: notifications
    // with the same identifier replace each other. No chat is cached here, so showing a
    // notification must not need a known chat.
    void oneIdentifierPerChat()
    {
        ChatRouterRun r;
        QCOMPARE(Handler::notificationIdentifier(u"ctx-a"_s), Handler::notificationIdentifier(u"ctx-a"_s));
        // Identifiers start at 10,000, and the empty context string is no exception. A change to
        // how they are derived has to keep this lower bound.
        QVERIFY(Handler::notificationIdentifier(u"ctx-a"_s) >= 10'000);
        QVERIFY(Handler::notificationIdentifier(u""_s) >= 10'000);
        QVERIFY(Handler::notificationIdentifier(u"ctx-a"_s) != Handler::notificationIdentifier(u"ctx-b"_s));

        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(kNewMessage)));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 1; }));
        // An invitation after a message: the two kinds name the chat under different keys, but
        // both must lead to the same identifier for ctx-a.
        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(kInvitation)));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 2; }));
        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(R"({"conversation":"ctx-b","senderContactId":"777"})")));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 3; }));

        // The second notification of ctx-a replaces the first (the server's id 1); ctx-b's is new.
        QCOMPARE(r.notifications->shown.at(0).replacesId, 0u);
        QCOMPARE(r.notifications->shown.at(1).replacesId, 1u);
        QCOMPARE(r.notifications->shown.at(2).replacesId, 0u);
    }

    // A tap on the chat's notification opens its chat once; the same tap again opens nothing.
    void tapOpensTheChatOnce()
    {
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);
        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(kNewMessage)));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 1; }));

        r.notifications->click(1);
        QVERIFY(ql::test::spinUntil([&r] { return r.router->location() == u"/123/chat/ctx-a"_s; }));
        // The title comes from the cached chat, as the push carries none. Depth 2 is home with one
        // chat page over it.
        QCOMPARE(r.router->topProperties().value(u"appBarTitle"_s).toString(), u"Chat a"_s);
        QCOMPARE(r.router->depth(), 2);
        QVERIFY(run(r.router->pop()));

        // The page was popped first, so a second opening would show as a change of location. The
        // repeated click hands on the same payload with the same "_ts", and that is how the
        // handler knows it again.
        r.notifications->click(1);
        settle();
        QCOMPARE(r.router->location(), u"/home"_s);

        // A later notification of the same chat has its own time: its tap opens the chat.
        r.chat.fx->clock.advance(std::chrono::seconds(1));
        // Without the advanced clock this notification would carry the same "_ts" as the first,
        // and the tap on it would count as a repeat and open nothing.
        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(kNewMessage)));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 2; }));
        r.notifications->click(2);
        QVERIFY(ql::test::spinUntil([&r] { return r.router->location() == u"/123/chat/ctx-a"_s; }));
    }

    void tapPayloads_data()
    {
        QTest::addColumn<QString>("payload");
        // What isChatNotificationPayload must answer. It is a looser test than opening a chat
        // needs: several rows below pass it and are then turned down by the handler with a reason.
        QTest::addColumn<bool>("chatPayload");
        // The "_ts" that the handler has recorded after the tap; -1 stands for none recorded.
        QTest::addColumn<qint64>("lastTap");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("logged"); // a tap that opens nothing says why

        QTest::newRow("chat") << uR"({"data":{"conversation":"ctx-a","senderContactId":"777"},"_ts":5})"_s << true << 5ll
                              << u"/123/chat/ctx-a"_s << u""_s;
        QTest::newRow("invitation") << uR"({"data":{"type":"CHAT_INVITATION","contextString":"ctx-a"},"_ts":6})"_s << true << 6ll
                                    << u"/123/chat/ctx-a"_s << u""_s;
        QTest::newRow("alert") << uR"({"accountId":"a-1","messageId":"m-1"})"_s << false << -1ll << u"/home"_s
                               << u"opens no chat: its payload has no whole \"_ts\""_s;
        QTest::newRow("journey") << u"escortlineCheckInLocalNotification"_s << false << -1ll << u"/home"_s
                                 << u"opens no chat: its payload is not a JSON object"_s;
        // The text "5" is not converted to a number. The payload counts as a chat's, but without a
        // whole "_ts" nothing is recorded and lastTapTimestamp stays at -1.
        QTest::newRow("_ts a text") << uR"({"data":{"conversation":"ctx-a"},"_ts":"5"})"_s << true << -1ll << u"/home"_s
                                    << u"opens no chat: its payload has no whole \"_ts\""_s;
        QTest::newRow("_ts a fraction") << uR"({"data":{"conversation":"ctx-a"},"_ts":5.5})"_s << true << -1ll << u"/home"_s
                                        << u"opens no chat: its payload has no whole \"_ts\""_s;
        // The time is recorded before the data is looked at: this tap opens nothing and still
        // leaves 7 as the last tap. The two rows after it record 8 and 9 in the same way.
        QTest::newRow("data not a map") << uR"({"data":"ctx-a","_ts":7})"_s << true << 7ll << u"/home"_s
                                        << u"opens no chat: its \"data\" is not an object"_s;
        QTest::newRow("no context string") << uR"({"data":{"type":"CHAT_INVITATION"},"_ts":8})"_s << true << 8ll << u"/home"_s
                                           << u"opens no chat: its data names no chat"_s;
        QTest::newRow("empty context string") << uR"({"data":{"conversation":""},"_ts":9})"_s << true << 9ll << u"/home"_s
                                              << u"opens no chat: its data names no chat"_s;
        // Valid JSON, but a list: it gets the same reason as a text that is no JSON at all.
        QTest::newRow("a list") << u"[1,2]"_s << false << -1ll << u"/home"_s
                                << u"opens no chat: its payload is not a JSON object"_s;
    }

    void tapPayloads()
    {
        QFETCH(QString, payload);
        QFETCH(bool, chatPayload);
        QFETCH(qint64, lastTap);
        QFETCH(QString, location);
        QFETCH(QString, logged);
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);

        QCOMPARE(Handler::isChatNotificationPayload(payload), chatPayload);
        // Chat payloads take the program's own tap entry, which has to bring them to the handler.
        // The others go straight to the handler, to check that it turns them down by itself.
        if (chatPayload)
            run(handleNotificationTap(r.chat.container().read(screenRefProvider), payload));
        else
            r.handler->handleNotificationTapPayload(payload);
        settle();

        QCOMPARE(r.handler->lastTapTimestamp(), lastTap);
        QCOMPARE(r.router->location(), location);
        const QString lines = r.chat.fx->log->lines().join(u'\n');
        // A row that opens its chat must not log a refusal either, so a tap that is both opened
        // and reported as failed does not pass.
        if (logged.isEmpty())
            QVERIFY2(!lines.contains(u"opens no chat"_s), qPrintable(lines));
        else
            QVERIFY2(lines.contains(logged), qPrintable(lines));
    }

    // A tap whose chat cannot be opened says so (here: no router installed yet).
    void aFailedOpeningIsLogged()
    {
        // The plain chat fixture has no router. The handler gets as far as knowing the chat's
        // name, so the log line can name ctx-a, and fails when it tries to open it.
        ql::test::ChatFixture chat;
        const auto handler = chat.container().read(qlSecureMessagingPushNotificationHandler);
        // The call gives nothing to wait for, and the failure turns up later in the log. The
        // reason after the colon is left open by the check.
        handler->handleNotificationTapPayload(uR"({"data":{"conversation":"ctx-a"},"_ts":5})"_s);
        QVERIFY(ql::test::spinUntil([&chat] {
            return chat.fx->log->lines().join(u'\n').contains(u"A tapped notification could not open the chat ctx-a: "_s);
        }));
    }

    // A chat's notification shown again replaces the earlier one; a server that made a second one beside
    // it leaves two, and a tap on either opens what the newest payload names.
    void aTapOpensTheNewestPayload()
    {
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);
        // The two pushes are of different kinds, so the payload of a tap shows which of them it
        // came from. Both belong to ctx-a and share one identifier.
        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(kInvitation)));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 1; }));
        r.chat.fx->clock.advance(std::chrono::seconds(1));
        run(r.handler->handleFirebaseMessage(u"onMessage"_s, pushOf(kNewMessage)));
        QVERIFY(ql::test::spinUntil([&r] { return r.notifications->shown.size() == 2; }));
        // The kit's server gives the replacement an id of its own (2), asked to replace 1.
        QCOMPARE(r.notifications->shown.at(1).replacesId, 1u);
        // Read after the clock was advanced by one second, so it is 1000 ms later than the "_ts"
        // of the first notification and cannot be mistaken for it.
        const qint64 newest = r.chat.fx->clock.now().toMSecsSinceEpoch();
        QStringList payloads;
        const auto listening = selectNotificationStream().subscribe([&payloads](const QString& p) { payloads << p; });

        // Clicks the older notification, the server's id 1. The chat opens, but the recorded time
        // and the data that reach the stream must be those of the later push.
        r.notifications->click(1);
        QVERIFY(ql::test::spinUntil([&r] { return r.router->location() == u"/123/chat/ctx-a"_s; }));
        QCOMPARE(r.handler->lastTapTimestamp(), newest);
        QCOMPARE(json::parse(payloads.value(0).toUtf8()).at("data"), json::parse(kNewMessage));
        QObject::disconnect(listening);
    }

    // Opening a chat this device has not joined: pushed at once, then joined ("dummy"), then replaced
    // while it is still on top, or left for the chat list when the join fails.
    void navigateToUnjoinedChat_data()
    {
        QTest::addColumn<bool>("listStacked");
        QTest::addColumn<bool>("poppedMeanwhile");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location");
        // An empty title means that the page of ctx9 is gone at the end, and the last checks of
        // title and depth are skipped.
        QTest::addColumn<QString>("title");

        QTest::newRow("joined") << false << false << 200 << u"/123/chat/ctx9"_s << u"Team"_s;
        // The join succeeds after the page was popped. The chat becomes cached, but the late
        // answer must not bring its page back over home.
        QTest::newRow("joined after the member left") << false << true << 200 << u"/home"_s << u""_s;
        QTest::newRow("refused, list stacked") << true << false << 403 << u"/chats/123"_s << u""_s;
        QTest::newRow("refused, no list") << false << false << 403 << u"/home"_s << u""_s;
    }

    void navigateToUnjoinedChat()
    {
        QFETCH(bool, listStacked);
        QFETCH(bool, poppedMeanwhile);
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(QString, title);
        ChatRouterRun r;
        // Holds back the answer to the join until the test gives it, so the state between pushing
        // the page and the end of the join can be examined.
        r.chat.service.on("PUT", "/api/v2/secure-chats/chats/ctx9", test::Action::hold());
        if (listStacked)
            run(r.router->push(u"/chats/123"_s));
        // Taken after the list is stacked: 1 with home alone, 2 with the chat list over it. The
        // later checks count from here.
        const int depth = r.router->depth();

        // Returns while the join's answer is still held back, which shows that opening the page
        // does not wait for the server.
        run(r.handler->navigateToChat(u"ctx9"_s));

        QCOMPARE(r.router->location(), u"/123/chat/ctx9"_s);
        QCOMPARE(r.router->depth(), depth + 1);
        // Before the join there is nothing to show: title and channel are empty texts, not absent
        // ones, since the chat route demands both.
        QCOMPARE(r.router->topProperties().value(u"appBarTitle"_s).toString(), u""_s);
        QCOMPARE(r.router->topProperties().value(u"channel"_s).toString(), u""_s);
        QVERIFY(ql::test::spinUntil([&r] { return !r.chat.service.heldReplies().isEmpty(); }));
        const auto held = r.chat.service.heldReplies().first();
        QCOMPARE(held->request().method, "PUT"_ba);
        QCOMPARE(json::parse(held->request().body).at("channelName"), json::Json("dummy"));

        // The member leaves while the join is under way, so this has to happen before the held
        // answer is released.
        if (poppedMeanwhile)
            QVERIFY(run(r.router->pop()));
        if (status == 200) {
            // Boxes a fresh chat key for the device's own public key, so that the device can open
            // the cipher in the answer as it would a real one.
            const sm::QLKeyPair pair = run(r.chat.cache()->getAsymmetricKeyPair());
            const json::Json cipher =
                json::parse(json::dump(r.chat.keys.box(test::newChatKey().toBase64(), pair.publicKey).toJson()));
            held->reply(Reply::json(200, joinReply(u"ctx9"_s, u"chan-9"_s, cipher)));
            // Joined: the chat is cached, then its history fetched before the join completes.
            QVERIFY(ql::test::spinUntil([&r] { return r.chat.cache()->getConversationByContextString(u"ctx9"_s) != nullptr; }));
            // If the member left, there is no page to wait for and the condition is true at once.
            // Otherwise the channel turning from empty to chan-9 marks the replacement of the
            // provisional page.
            QVERIFY(ql::test::spinUntil([&r, poppedMeanwhile] {
                return poppedMeanwhile || r.router->topProperties().value(u"channel"_s).toString() == u"chan-9"_s;
            }));
            QVERIFY(r.chat.server->waitForRequests(1));
            settle();
        } else {
            held->reply(Reply::json(status, R"({"message":"forbidden"})"));
            QVERIFY(ql::test::spinUntil([&r] { return r.router->location() != u"/123/chat/ctx9"_s; }));
        }
        settle();

        QCOMPARE(r.router->location(), location);
        // The joined page has to take the place of the provisional one and not lie on top of it:
        // from a depth of 1 the result is 2, not 3.
        if (!title.isEmpty()) {
            QCOMPARE(r.router->depth(), depth + 1);
            QCOMPARE(r.router->topProperties().value(u"appBarTitle"_s).toString(), title);
        }
    }

    void contextStringsAreOneSegment()
    {
        // A slash would split the context string into two path segments and a question mark would
        // start a query. As one segment, "a/b?c" is written a%2Fb%3Fc in the router's location and
        // in the request to the server.
        ChatRouterRun r;
        r.chat.service.on("PUT", "/api/v2/secure-chats/chats/a/b?c", Reply::json(403, "{}"));

        run(r.handler->navigateToChat(u"a/b?c"_s));

        QCOMPARE(r.router->location(), u"/123/chat/a%2Fb%3Fc"_s);
        // The question is asked with the plain context string, not its encoded form, so the
        // route's parameter has to be decoded before comparing.
        QVERIFY(RouterExtension::isConversationOnCurrentRoute(*r.router, u"a/b?c"_s));
        // The refused join leaves the chat page; with no chat list stacked, that leads home. By
        // then the request has been recorded.
        QVERIFY(ql::test::spinUntil([&r] { return r.router->location() == u"/home"_s; }));
        QList<test::RecordedRequest> joins;
        for (const auto& request : r.chat.apiRequests())
            if (request.method == "PUT")
                joins << request;
        QCOMPARE(joins.size(), 1);
        // The kit's answer above is registered under the plain path. The raw path shows what was
        // really sent, and there the separators must be encoded.
        QVERIFY2(joins.first().rawPath.endsWith("/chats/a%2Fb%3Fc"), joins.first().rawPath.constData());
    }

    void navigateToChatOpensNothing_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("contextString");
        QTest::newRow("empty context string") << u"/home"_s << u""_s;
        QTest::newRow("its chat on screen") << u"/123/chat/ctx-a"_s << u"ctx-a"_s;
        QTest::newRow("its detail on screen") << u"/123/chat/ctx-a/detail"_s << u"ctx-a"_s;
    }

    // In each case navigateToChat must leave location and depth as they were and send no request:
    // nothing is pushed, joined or fetched.
    void navigateToChatOpensNothing()
    {
        QFETCH(QString, screen);
        QFETCH(QString, contextString);
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);
        if (screen != u"/home"_s)
            run(r.router->push(screen, chatExtra()));
        const int depth = r.router->depth();

        run(r.handler->navigateToChat(contextString));
        settle();

        QCOMPARE(r.router->location(), screen);
        QCOMPARE(r.router->depth(), depth);
        QVERIFY(r.chat.apiRequests().isEmpty());
    }

    // The native chat channel, installed by the facade's initialisation on the default messenger.
    void nativeChannel_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariant>("result");  // success value; invalid: null
        QTest::addColumn<QString>("error");    // error code; empty: success
        QTest::addColumn<QString>("location"); // afterwards

        const QString home = u"/home"_s;
        // A null pointer leaves its key out of the map, which is a different case from a key with
        // an empty text.
        const auto map = [](const char* sender, const char* contact, const char* conversation) {
            QVariantMap m;
            if (conversation)
                m.insert(u"conversation"_s, QString::fromLatin1(conversation));
            if (sender)
                m.insert(u"senderContactId"_s, QString::fromLatin1(sender));
            if (contact)
                m.insert(u"contactId"_s, QString::fromLatin1(contact));
            return QVariant(m);
        };
        const QString present = u"shouldPresentChatNotification"_s;
        QTest::newRow("no map") << present << QVariant() << home << QVariant(false) << u""_s << home;
        QTest::newRow("a text") << present << QVariant(u"ctx-a"_s) << home << QVariant(false) << u""_s << home;
        QTest::newRow("no conversation") << present << map("777", nullptr, nullptr) << home << QVariant(false) << u""_s << home;
        QTest::newRow("own sender") << present << map("456", nullptr, "ctx-a") << home << QVariant(false) << u""_s << home;
        QTest::newRow("own contact id") << present << map(nullptr, "456", "ctx-a") << home << QVariant(false) << u""_s << home;
        // The two ids disagree: the sender is 777 and the contact id is this member's 456. The
        // answer true shows that senderContactId decides when both are there.
        QTest::newRow("sender before contact id")
            << present << map("777", "456", "ctx-a") << home << QVariant(true) << u""_s << home;
        QTest::newRow("chat on screen") << present << map("777", nullptr, "ctx-a") << u"/123/chat/ctx-a"_s << QVariant(false)
                                        << u""_s << u"/123/chat/ctx-a"_s;
        QTest::newRow("detail on screen") << present << map("777", nullptr, "ctx-a") << u"/123/chat/ctx-a/detail"_s
                                          << QVariant(false) << u""_s << u"/123/chat/ctx-a/detail"_s;
        QTest::newRow("longer one on screen") << present << map("777", nullptr, "ibc_12") << u"/123/chat/ibc_123"_s
                                              << QVariant(true) << u""_s << u"/123/chat/ibc_123"_s;
        QTest::newRow("another member") << present << map("777", nullptr, "ctx-a") << home << QVariant(true) << u""_s << home;
        // With neither id the sender is unknown, which does not count as this member, so the
        // notification may be presented.
        QTest::newRow("no sender") << present << map(nullptr, nullptr, "ctx-a") << home << QVariant(true) << u""_s << home;
        QTest::newRow("badge") << u"incrementBadgeCount"_s << QVariant(3) << home << QVariant() << u""_s << home;
        QTest::newRow("navigate without argument") << u"navigateToChat"_s << QVariant() << home << QVariant() << u""_s << home;
        // Both an absent argument and an empty text are answered with a plain success and a null
        // result, and the router stays at home.
        QTest::newRow("navigate to an empty one")
            << u"navigateToChat"_s << QVariant(u""_s) << home << QVariant() << u""_s << home;
        QTest::newRow("navigate") << u"navigateToChat"_s << QVariant(u"ctx-a"_s) << home << QVariant() << u""_s
                                  << u"/123/chat/ctx-a"_s;
        QTest::newRow("unknown") << u"x"_s << QVariant(1) << home << QVariant() << u"Unimplemented"_s << home;
    }

    void nativeChannel()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, screen);
        QFETCH(QVariant, result);
        QFETCH(QString, error);
        QFETCH(QString, location);
        channels::BinaryMessenger messenger;
        // The messenger has to be the default one before the fixture is built, because the channel
        // is installed on it during the fixture's initialisation.
        platform_plugins::setDefaultMessenger(&messenger);
        // Resets the default messenger on each way out, including a failed check that returns
        // early. Being declared after the messenger, the guard runs before that is destroyed.
        const auto unset = qScopeGuard([] { platform_plugins::setDefaultMessenger(nullptr); });
        ChatRouterRun r;
        r.chat.cacheChat(u"a"_s);
        if (screen != u"/home"_s)
            run(r.router->push(screen, chatExtra()));
        QVERIFY(messenger.hasMessageHandler(kSecureMessagingChannelName));

        // Stays null when the row gives no argument; the branches below handle the three types
        // that the table uses.
        channels::EncodableValue encoded;
        if (arguments.typeId() == QMetaType::QString) {
            encoded = arguments.toString();
        } else if (arguments.typeId() == QMetaType::Int) {
            encoded = channels::EncodableValue::fromInteger(arguments.toInt());
        } else if (arguments.typeId() == QMetaType::QVariantMap) {
            channels::EncodableMap pairs;
            const QVariantMap given = arguments.toMap();
            for (auto it = given.cbegin(); it != given.cend(); ++it)
                pairs.emplace_back(channels::EncodableValue(it.key()), channels::EncodableValue(it.value().toString()));
            encoded = pairs;
        }
        std::optional<channels::MethodResponse> response;
        const channels::MethodChannel channel(&messenger, kSecureMessagingChannelName);
        channel.invokeMethod(method, encoded, [&response](const channels::MethodResponse& got) { response = got; });
        QVERIFY(ql::test::spinUntil([&response] { return response.has_value(); }));
        settle();

        if (error.isEmpty()) {
            QCOMPARE(int(response->kind), int(channels::MethodResponse::Kind::Success));
            if (result.isValid())
                QCOMPARE(response->result, channels::EncodableValue(result.toBool()));
            else
                QVERIFY(response->result.isNull());
        } else {
            QCOMPARE(int(response->kind), int(channels::MethodResponse::Kind::Error));
            QCOMPARE(response->code, error);
            QCOMPARE(response->details, channels::EncodableValue(u"Method "_s + method + u" not implemented"_s));
        }
        // The channel may answer before the router has moved, so the location is waited for. Where
        // it must not change, the settle above has given a stray navigation time to show.
        QVERIFY(ql::test::spinUntil([&r, &location] { return r.router->location() == location; }));
    }
};

#include "tst_sm_push.moc"

} // namespace QL_FILE_SCOPE

// Creates a GUI application object, which the real QWindow in pushFollowsTheWindow needs.
QTEST_MAIN(QL_FILE_SCOPE::TestSmPush)
