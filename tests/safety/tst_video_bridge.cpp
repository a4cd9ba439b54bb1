// The video bridge's channels: the codec's record type, the host API's reply rules, the callback API's
// handler (replaced by each session), the session manager's flag and callbacks, and the Linux native
// side's answers.

#include "kit/capture_sink.h"
#include "kit/patience.h"
#include "kit/task_outcome.h"
#include "platform_plugins/opentok_bridge.h"
#include "platform_plugins/platform_exception.h"
#include "ql_logging/ql_logger.h"
#include "ql_platform_channels/plugin_registry.h"
#include "ql_video_bridge/plugin.h"
#include "ui/mobile/safety/sos_video_stream_manager.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::channels::CustomEncodableValue;
using ql::channels::EncodableList;
using ql::channels::EncodableValue;
using ql::platform_plugins::ConnectionState;
using ql::platform_plugins::ConnectionStateCallback;
using ql::platform_plugins::OpenTokCodec;
using ql::platform_plugins::OpenTokConfig;
using ql::platform_plugins::OpenTokHostApi;
using ql::platform_plugins::OpenTokPlatformApi;

namespace {

// Builds the bytes of one state report as the native side would send it: the record sits in a list
// of one, the argument list that the callback channel expects. Leaving out the description sends a
// null, which the session callbacks below turn into "none".
QByteArray reportBytes(ConnectionState state, std::optional<QString> description = std::nullopt)
{
    return OpenTokCodec::encode(
        EncodableValue(EncodableList {OpenTokCodec::toValue(ConnectionStateCallback {state, description})}));
}

// Plays a native side with a fixed answer. The handler ignores what was sent and keeps its own
// copy of the reply, so it can answer again long after this function has returned.
void answerWith(ql::channels::BinaryMessenger& messenger, const QString& channel, QByteArray reply)
{
    messenger.setMessageHandler(channel, [reply](const QByteArray&, ql::channels::BinaryReply answer) { answer(reply); });
}

} // namespace

// The sink is shared by the whole run, while messengers, managers and APIs are local to each test,
// so no handler carries over from one test to another.
class TestVideoBridge : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

private slots:
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }
    // Qt Test runs this before each test function and each data row. The exact line counts in
    // failuresLogged depend on starting from an empty sink.
    void init() { m_sink->clear(); }

    void recordsRoundTrip()
    {
        // The token ends in a letter outside ASCII, so its length in characters differs from its
        // length in UTF-8 bytes; a codec that mixed up the two would not give the same text back.
        const OpenTokConfig config {u"key"_s, u"session"_s, u"token \u00e9"_s};
        const QByteArray bytes = OpenTokCodec::encode(OpenTokCodec::toValue(config));
        // The leading byte is the config record's own type code, and the fields follow it as an
        // ordinary encoded value.
        QCOMPARE(quint8(bytes.at(0)), quint8(128));
        QCOMPARE(quint8(bytes.at(1)), quint8(12)); // the record written as a standard list
        const auto decoded = OpenTokCodec::decode(bytes);
        QVERIFY(decoded.value);
        QCOMPARE(OpenTokCodec::configFrom(*decoded.value), std::optional(config));
        const ConnectionStateCallback report {ConnectionState::error, u"broken"_s};
        const auto back = OpenTokCodec::decode(OpenTokCodec::encode(OpenTokCodec::toValue(report)));
        QCOMPARE(OpenTokCodec::reportFrom(*back.value), std::optional(report));
        // The standard codec alone still refuses the record's code.
        QVERIFY(!ql::channels::StandardMessageCodec::decode(bytes).value);
        // A config record is no report, and the other way round.
        QVERIFY(!OpenTokCodec::reportFrom(*decoded.value));
        QVERIFY(!OpenTokCodec::configFrom(*back.value));
    }

    // Each row breaks one rule for the three members: the second must not be null, the third must
    // not be missing, and the second must be text and not a number.
    void configRefused_data()
    {
        QTest::addColumn<EncodableList>("members");
        QTest::newRow("a null text") << EncodableList {EncodableValue(u"k"_s), EncodableValue(), EncodableValue(u"t"_s)};
        QTest::newRow("two members") << EncodableList {EncodableValue(u"k"_s), EncodableValue(u"s"_s)};
        QTest::newRow("an integer") << EncodableList {EncodableValue(u"k"_s), EncodableValue(1), EncodableValue(u"t"_s)};
    }
    void configRefused()
    {
        QFETCH(EncodableList, members);
        // The record is built by hand with the right type code, 128, so a refusal can only come
        // from its members.
        const EncodableValue value(CustomEncodableValue {128, std::make_shared<const EncodableValue>(members)});
        QVERIFY(!OpenTokCodec::configFrom(value));
    }

    /// No answer is "channel-error"; a list of three is the native side's failure; one element or none
    /// is success.
    void hostReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // An empty reply here means that no handler is installed at all, not that a handler
        // answers with empty bytes.
        QTest::newRow("no answer") << QByteArray() << u"channel-error"_s << u"Unable to establish connection on channel."_s;
        QTest::newRow("unreadable answer") << QByteArray("\xff", 1) << u"channel-error"_s
                                           << u"Unable to establish connection on channel."_s;
        // The last element, 5, travels with the failure but is not compared; only the code and the
        // message are.
        QTest::newRow("failure") << OpenTokCodec::encode(
            EncodableValue(EncodableList {EncodableValue(u"denied"_s), EncodableValue(u"no camera"_s), EncodableValue(5)}))
                                 << u"denied"_s << u"no camera"_s;
        // An empty code marks a row that expects success.
        QTest::newRow("success, one element")
            << OpenTokCodec::encode(EncodableValue(EncodableList {EncodableValue()})) << QString() << QString();
        QTest::newRow("success, empty list") << OpenTokCodec::encode(EncodableValue(EncodableList {})) << QString() << QString();
    }
    void hostReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, code);
        QFETCH(QString, message);
        ql::channels::BinaryMessenger messenger;
        if (!reply.isEmpty()) {
            answerWith(messenger, OpenTokHostApi::kInitSessionChannel, reply);
            answerWith(messenger, OpenTokHostApi::kEndSessionChannel, reply);
        }
        OpenTokHostApi api(&messenger);
        // Runs the same row against both calls, first initSession and then endSession, since they
        // must read a reply by the same rules.
        for (int which = 0; which < 2; ++which) {
            auto outcome = ql::test::observe(which == 0 ? api.initSession({u"k"_s, u"s"_s, u"t"_s}) : api.endSession());
            QL_TRY_VERIFY(outcome->done);
            if (code.isEmpty()) {
                QVERIFY(!outcome->failure);
                continue;
            }
            try {
                // The failure is held as an exception pointer, so it has to be thrown again before
                // its type, code and message can be examined.
                std::rethrow_exception(outcome->failure);
            } catch (const ql::platform_plugins::PlatformException& failure) {
                QCOMPARE(failure.code(), code);
                QCOMPARE(failure.message(), std::optional(message));
            }
        }
    }

    /// Each session installs its own handler: reports go to the latest session's callbacks only; the
    /// logged-out flag of the last session does not keep the next one from its errors.
    void sessionsInOneRun()
    {
        ql::channels::BinaryMessenger messenger;
        // An empty list counts as success, so this host accepts every start and every end.
        answerWith(messenger, OpenTokHostApi::kInitSessionChannel, OpenTokCodec::encode(EncodableValue(EncodableList {})));
        answerWith(messenger, OpenTokHostApi::kEndSessionChannel, OpenTokCodec::encode(EncodableValue(EncodableList {})));
        ql::safety::SosVideoStreamManager manager(&messenger);
        QStringList calls;
        // The callbacks run when reports arrive, after this lambda has returned. They therefore
        // copy the name, while the call list is shared by reference so that both sessions write to
        // one ordered record.
        auto session = [&](const QString& name) {
            return manager.initSession(
                u"k"_s,
                [&calls, name](std::optional<QString> description) -> QCoro::Task<void> {
                    calls << name + u" error "_s + description.value_or(u"none"_s);
                    co_return;
                },
                [&calls, name]() -> QCoro::Task<void> {
                    calls << name + u" in"_s;
                    co_return;
                },
                [&calls, name] { calls << name + u" out"_s; }, u"s"_s, u"t"_s);
        };
        // The host would accept this end, so the failure comes from the manager itself, which has
        // no session yet.
        auto ending = ql::test::observe(manager.endSession());
        QL_TRY_VERIFY(ending->done);
        QVERIFY(ending->failure); // no session was ever started
        auto first = ql::test::observe(session(u"first"_s));
        QL_TRY_VERIFY(first->done);
        // Takes the native side's part by sending a report to the channel the manager listens on.
        // Waiting for each reply before the next send keeps the reports in order.
        auto send = [&](const QByteArray& bytes) {
            bool answered = false;
            messenger.send(OpenTokPlatformApi::kOnStateUpdateChannel, bytes, [&answered](const QByteArray&) { answered = true; });
            QL_TRY_VERIFY(answered);
        };
        send(reportBytes(ConnectionState::loggedIn));
        send(reportBytes(ConnectionState::wait));
        send(reportBytes(ConnectionState::loggedOut));
        send(reportBytes(ConnectionState::error, u"late"_s)); // after logging out: ignored
        QVERIFY(manager.loggedOut());
        auto second = ql::test::observe(session(u"second"_s));
        QL_TRY_VERIFY(second->done);
        QVERIFY(!manager.loggedOut());
        // This error gets through because the second start cleared the flag that the first
        // session's logout had set.
        send(reportBytes(ConnectionState::error));
        // Five reports leave three entries: wait calls nothing, and the "late" error is dropped
        // after the logout. The last error reaches only the second session, without a description.
        QCOMPARE(calls, (QStringList {u"first in"_s, u"first out"_s, u"second error none"_s}));
        QVERIFY(m_sink->lines().contains(u"[sos_otf]  Opentok State: ConnectionState.loggedOut; errorDescription=null"_s)
                || !m_sink->lines().filter(u"Opentok State: ConnectionState.loggedOut"_s).isEmpty());
    }

    /// A start that is not accepted is logged and passed on; an end that fails is logged only.
    void failuresLogged()
    {
        ql::channels::BinaryMessenger messenger; // nobody answers
        ql::safety::SosVideoStreamManager manager(&messenger);
        // The callbacks can be empty because no report is sent in this test.
        auto start = ql::test::observe(manager.initSession(u"k"_s, {}, {}, {}, u"s"_s, u"t"_s));
        QL_TRY_VERIFY(start->done);
        QVERIFY(start->failure);
        auto end = ql::test::observe(manager.endSession());
        QL_TRY_VERIFY(end->done);
        // The start before this failed, yet ending does not throw, unlike the end in
        // sessionsInOneRun that came before any start.
        QVERIFY(!end->failure);
        QCOMPARE(m_sink->lines().filter(u"otf init session error"_s).size(), 1);
        QCOMPARE(m_sink->lines().filter(u"Error ending opentok session"_s).size(), 1);
    }

    /// The Linux native side: a start is accepted and followed by the error report; an end is accepted and
    /// followed by the logged-out report; a start without a session record is refused.
    void linuxNativeSide()
    {
        ql::channels::BinaryMessenger messenger;
        ql::channels::PluginRegistry registry(&messenger);
        // The plugin answers the host channels on this messenger, so no canned replies are needed
        // here.
        ql::plugins::VideoBridgePlugin::registerWithRegistrar(
            registry.registrarForPlugin(ql::plugins::videoBridgePluginClassName()));
        QCOMPARE(ql::plugins::videoBridgePluginClassName(), u"VideoBridgePlugin"_s);
        QList<ConnectionStateCallback> reports;
        // The listener must be in place before the start, because the plugin sends its error
        // report without being asked again.
        OpenTokPlatformApi::setup([&reports](const ConnectionStateCallback& report) { reports.append(report); }, &messenger);
        OpenTokHostApi api(&messenger);
        auto start = ql::test::observe(api.initSession({u"k"_s, u"s"_s, u"t"_s}));
        QL_TRY_VERIFY(start->done);
        QVERIFY(!start->failure);
        // The report is a message of its own, separate from the answer to the start, so the test
        // waits for it.
        QL_TRY_COMPARE(reports.size(), 1);
        QCOMPARE(reports.first(),
                 (ConnectionStateCallback {ConnectionState::error, u"video streaming is not available on this system"_s}));
        auto end = ql::test::observe(api.endSession());
        QL_TRY_VERIFY(end->done);
        QVERIFY(!end->failure);
        QL_TRY_COMPARE(reports.size(), 2);
        QCOMPARE(reports.last(), (ConnectionStateCallback {ConnectionState::loggedOut, std::nullopt}));

        QByteArray reply;
        bool answered = false;
        // Sent as raw bytes because initSession only takes a complete config; here the single
        // argument is plain text instead of a record.
        messenger.send(OpenTokHostApi::kInitSessionChannel,
                       OpenTokCodec::encode(EncodableValue(EncodableList {EncodableValue(u"k"_s)})),
                       [&](const QByteArray& bytes) {
                           reply = bytes;
                           answered = true;
                       });
        QL_TRY_VERIFY(answered);
        const auto decoded = OpenTokCodec::decode(reply);
        QVERIFY(decoded.value);
        const auto* list = decoded.value->getIf<EncodableList>();
        // Three elements are the failure form that hostReplies describes, with the code in front.
        QVERIFY(list && list->size() == 3);
        QCOMPARE(*list->front().getIf<QString>(), u"invalid-argument"_s);
        // Lets pending events run first, so a report wrongly queued by the refused start would be
        // counted. The total must stay at 2, one for the start and one for the end.
        QTest::qWait(0);
        QCOMPARE(reports.size(), 2);
    }
};

#include "tst_video_bridge.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestVideoBridge)
