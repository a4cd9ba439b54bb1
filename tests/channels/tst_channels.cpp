/*
 * Checks the messenger and the two channel types built on it, from raw bytes up to typed calls,
 * and then the plug-in registry. A message is queued by send() and handled once the event loop
 * runs, so the tests wait with spinUntil() or the helpers based on it. Much of the checking is
 * about replies: a sender gets one answer even if the handler is missing, drops its reply object
 * or answers twice. Lambdas write into locals of the test, which therefore has to wait for them
 * before it returns.
 */
#include "channel_test_helpers.h"

#include "ql_platform_channels/plugin_registry.h"
#include "ql_platform_channels/standard_method_codec.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::channels;
using ql::test::invokeAndWait;
using ql::test::sendAndWait;
using ql::test::spinUntil;

class TestChannels : public QObject {
    Q_OBJECT

private slots:
    void deliversFromTheEventLoop()
    {
        BinaryMessenger messenger;
        int handled = 0;
        messenger.setMessageHandler(u"echo"_s, [&](const QByteArray& message, BinaryReply reply) {
            ++handled;
            reply(message + "!");
        });
        std::optional<QByteArray> reply;
        messenger.send(u"echo"_s, "hi", [&](const QByteArray& bytes) { reply = bytes; });
        // The handler must not run inside send(): a caller can finish its own work before any
        // answer comes.
        QCOMPARE(handled, 0);
        QVERIFY(spinUntil([&] { return reply.has_value(); }));
        QCOMPARE(handled, 1);
        QCOMPARE(*reply, QByteArray("hi!"));
    }

    void channelWithoutHandlerRepliesEmpty()
    {
        BinaryMessenger messenger;
        messenger.setMessageHandler(u"gone"_s, [](const QByteArray&, BinaryReply reply) { reply("x"); });
        // An empty handler removes the one set before, so this channel must behave like one that
        // never had any.
        messenger.setMessageHandler(u"gone"_s, {});
        // The optional tells two cases apart: holding an empty array means that an empty reply
        // came, holding nothing would mean that the callback never ran.
        QCOMPARE(sendAndWait(messenger, u"gone"_s, "x"), std::optional<QByteArray>(QByteArray()));
        QCOMPARE(sendAndWait(messenger, u"never"_s, "x"), std::optional<QByteArray>(QByteArray()));
    }

    void laterReplyArrivesOnce()
    {
        BinaryMessenger messenger;
        // Keeps a copy of the reply object beyond the handler's return, which is what lets the
        // answer come later.
        std::optional<BinaryReply> kept;
        messenger.setMessageHandler(u"later"_s, [&](const QByteArray&, BinaryReply reply) { kept = reply; });
        int replies = 0;
        QByteArray last;
        messenger.send(u"later"_s, "q", [&](const QByteArray& bytes) {
            ++replies;
            last = bytes;
        });
        QVERIFY(spinUntil([&] { return kept.has_value(); }));
        // The handler has returned, yet nothing was sent: a reply that is still held somewhere
        // does not count as dropped.
        QCOMPARE(replies, 0);
        (*kept)("first");
        // Announced before the second call, which logs the warning. The test also fails if this
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Reply on channel later sent more than once; ignored");
        (*kept)("second");
        // Lets go of the kept copy. As it has been answered, this must not add the empty reply
        // that an unanswered one gives.
        kept.reset();
        QVERIFY(spinUntil([&] { return replies > 0; }));
        // One more round of the event loop, so that a wrongly queued second reply would be counted
        // below.
        QCoreApplication::processEvents();
        QCOMPARE(replies, 1);
        QCOMPARE(last, QByteArray("first"));
    }

    void droppedReplyAnswersEmpty()
    {
        BinaryMessenger messenger;
        // The reply object dies unused with the handler's parameter, and that alone must answer
        // the sender, who would otherwise wait for good.
        messenger.setMessageHandler(u"drop"_s, [](const QByteArray&, BinaryReply) {});
        QCOMPARE(sendAndWait(messenger, u"drop"_s, "x"), std::optional<QByteArray>(QByteArray()));
    }

    void methodChannelResponses_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("kind");
        QTest::newRow("success") << u"ok"_s << int(MethodResponse::Kind::Success);
        QTest::newRow("error") << u"fail"_s << int(MethodResponse::Kind::Error);
        QTest::newRow("not implemented") << u"other"_s << int(MethodResponse::Kind::NotImplemented);
    }

    void methodChannelResponses()
    {
        QFETCH(QString, method);
        QFETCH(int, kind);
        BinaryMessenger messenger;
        EncodableValue received;
        MethodChannel(&messenger, u"m"_s).setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
            received = call.arguments;
            if (call.method == u"ok")
                result.success(EncodableValue(EncodableList {EncodableValue(qint32(1)), EncodableValue(u"é"_s)}));
            else if (call.method == u"fail")
                result.error(u"E1"_s, u"bad"_s, EncodableValue(true));
            else
                result.notImplemented();
        });
        const EncodableValue arguments(EncodableMap {{EncodableValue(u"k"_s), EncodableValue(2.5)}});
        const auto response = invokeAndWait(messenger, u"m"_s, method, arguments);
        QVERIFY(response);
        // The arguments were encoded and decoded on the way, so equality shows that a map with a
        // string key and a double survives the codec.
        QVERIFY(received == arguments);
        QCOMPARE(int(response->kind), kind);
        // The payload is compared just for the kinds that carry one; "not implemented" has nothing
        // more to check.
        if (response->kind == MethodResponse::Kind::Success)
            QVERIFY(response->result == EncodableValue(EncodableList {EncodableValue(qint32(1)), EncodableValue(u"é"_s)}));
        if (response->kind == MethodResponse::Kind::Error) {
            QCOMPARE(response->code, u"E1"_s);
            QCOMPARE(response->message, std::optional<QString>(u"bad"_s));
            QVERIFY(response->details == EncodableValue(true));
        }
    }

    void unreadableCallGetsNotImplemented()
    {
        BinaryMessenger messenger;
        bool called = false;
        MethodChannel(&messenger, u"m"_s).setMethodCallHandler([&](const MethodCall&, MethodResult result) {
            called = true;
            result.success();
        });
        // Matched by its beginning, as the pattern has no end anchor: the rest of the warning is
        // free to change.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Unreadable method call on channel m"_s));
        // Sent as raw bytes, since a MethodChannel would encode a proper call. The sender gets an
        // empty reply and the handler is passed over.
        QCOMPARE(sendAndWait(messenger, u"m"_s, QByteArray::fromHex("07ff")), std::optional<QByteArray>(QByteArray()));
        QVERIFY(!called);
    }

    void unreadableReplyIsAChannelError()
    {
        BinaryMessenger messenger;
        // A raw handler answers a typed call with a byte that does not decode as a response. The
        // caller must still get its callback, with an error in it.
        messenger.setMessageHandler(u"m"_s, [](const QByteArray&, BinaryReply reply) { reply("\x05"); });
        const auto response = invokeAndWait(messenger, u"m"_s, u"x"_s);
        QVERIFY(response);
        QCOMPARE(response->kind, MethodResponse::Kind::Error);
        QCOMPARE(response->code, u"channel-error"_s);
    }

    void basicMessageChannel()
    {
        BinaryMessenger messenger;
        const BasicMessageChannel channel(&messenger, u"typed"_s);
        // Wraps the message in a list, so the expected answer differs from what was sent and a
        // mere echo would not pass.
        channel.setMessageHandler(
            [](const EncodableValue& message, MessageReply reply) { reply(EncodableValue(EncodableList {message})); });
        // The outer optional says whether the callback ran, the inner one whether the reply held a
        // value.
        std::optional<std::optional<EncodableValue>> reply;
        channel.send(EncodableValue(u"x"_s), [&](const std::optional<EncodableValue>& r) { reply = r; });
        QVERIFY(spinUntil([&] { return reply.has_value(); }));
        QVERIFY(reply->has_value());
        QVERIFY(**reply == EncodableValue(EncodableList {EncodableValue(u"x"_s)}));

        channel.setMessageHandler({});
        // Without this the wait below would end at once on the first answer.
        reply.reset();
        channel.send(EncodableValue(), [&](const std::optional<EncodableValue>& r) { reply = r; });
        QVERIFY(spinUntil([&] { return reply.has_value(); }));
        QVERIFY(!reply->has_value());
    }

    void registryHandsOutOneRegistrarPerKeyInOrder()
    {
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        PluginRegistrar& b = registry.registrarForPlugin(u"B"_s);
        registry.registrarForPlugin(u"A"_s);
        // Asked for again after A was added: the same object must come back, so a plug-in may keep
        // its reference while others register.
        QCOMPARE(&registry.registrarForPlugin(u"B"_s), &b);
        // Order of the first request, not of the alphabet, and the second request for B adds no
        // entry.
        QCOMPARE(registry.keys(), (QStringList {u"B"_s, u"A"_s}));
        QCOMPARE(b.messenger(), &messenger);
        QCOMPARE(b.key(), u"B"_s);
    }
};

#include "tst_channels.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChannels)
