// The publish/subscribe client and the chat engine's service over it, against the kit's loopback service:
// subscribe loops (hand-shake, start timetoken, shared loop, channel changes, retries), publishing (text,
// receipts, typing, away, push payloads), push-channel registration and incoming chat pushes, what arrives
// on the channels, and the catch-up after a resume.

#include "kit/patience.h"
#include "pubsub_fixture.h"
#include "ql_secure_messaging/models/ql_push_payload.h"

#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
using ql::test::FakePubSubService;
using ql::test::PubSubFixture;
using ql::test::PubSubIds;
using ql::test::RecordedRequest;
using ql::test::run;
using ql::test::runToEnd;
using Op = FakePubSubService::Operation;

namespace {

QString query(const RecordedRequest& request, const QString& name)
{
    return FakePubSubService::queryValue(request, name).value_or(u"<absent>"_s);
}

json::Json bodyOf(const RecordedRequest& request)
{
    return json::parse(request.body);
}

} // namespace

class TestPubSub : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fx = std::make_unique<PubSubFixture>(); }
    void cleanup() { m_fx.reset(); }

    // A chat's loop hand-shakes with timetoken 0 under the member's ids, then polls with the answer's
    // timetoken and region; no key or token shows in a log line.
    void handshakeThenPollsWithTheAnswersTimetoken()
    {
        auto& fx = *m_fx;
        run(fx.pubSub()->subscribeChatChannel(u"C"_s));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 1; }));
        const auto polls = fx.service.requestsOf(Op::subscribe);
        QCOMPARE(polls.size(), 2);
        QCOMPARE(polls[0].rawPath, "/v2/subscribe/" + PubSubIds::subscribeKey().toUtf8() + "/C,C-utility/0");
        QCOMPARE(query(polls[0], u"tt"_s), u"0"_s);
        QCOMPARE(query(polls[0], u"uuid"_s), PubSubIds::contactId());
        QCOMPARE(query(polls[0], u"auth"_s), PubSubIds::authKey());
        QVERIFY(!polls[0].hasHeader("Authorization"));
        QCOMPARE(query(polls[1], u"tt"_s).size(), 17);
        QVERIFY(query(polls[1], u"tt"_s) != u"0"_s);
        QCOMPARE(query(polls[1], u"tr"_s), u"7"_s);
        QVERIFY(fx.pubSub()->subscribedChannels().contains(u"C"_s));

        // A failed poll is logged with its address: the keys are masked.
        fx.service.failNext(Op::subscribe, 500);
        run(fx.pubSub()->subscribeChatChannel(u"D"_s));
        QVERIFY(fx.waitFor([&] { return fx.fx.clock.pendingSleepers() > 0; }));
        fx.fx.clock.advance(std::chrono::seconds(2));
        // The poll after the wait, naming D, is held (polls repeat on their own: their number says little).
        QVERIFY(fx.waitFor([&] {
            const auto polls = fx.service.requestsOf(Op::subscribe);
            const auto namingD = std::count_if(polls.cbegin(), polls.cend(), [](const RecordedRequest& r) {
                return r.rawPath.split('/').value(4).split(',').contains("D");
            });
            return fx.service.heldPolls() == 1 && namingD >= 2
                   && polls.last().rawPath.split('/').value(4).split(',').contains("D");
        }));
        QVERIFY(fx.fx.log->contains(u"/v2/subscribe/"_s));
        for (const QString& secret : {PubSubIds::subscribeKey(), PubSubIds::publishKey(), PubSubIds::authKey()})
            QVERIFY2(!fx.fx.log->all().contains(secret), qPrintable(secret));
    }

    // After a pause at T the organisation loop hand-shakes, then polls from T's timetoken and gets what
    // was published after T (an away message), not what came before.
    void organisationChannelStartsAtThePauseTime()
    {
        auto& fx = *m_fx;
        const qint64 pausedMs = fx.fx.clock.nowMsSinceEpoch();
        run(fx.cache()->setAppPausedTime());
        ql::rest::QLContact colleague;
        colleague.dto.id = PubSubIds::otherMember();
        colleague.organizationId = u"123"_s;
        fx.state->contacts.insert(PubSubIds::otherMember(), colleague);
        const QString org = PubSubIds::orgChannel();
        fx.service.publish(org, fx.sealed(org, QLPubNubMessage::away(PubSubIds::otherMember(), u"Before"_s, true)),
                           PubSubIds::otherMember(), pausedMs * 10'000 - 50'000);
        fx.service.publish(org, fx.sealed(org, QLPubNubMessage::away(PubSubIds::otherMember(), u"After"_s, true)),
                           PubSubIds::otherMember(), pausedMs * 10'000 + 50'000);

        const std::optional<QString> subscribed = run(fx.pubSub()->subscribeOrgChannel());
        QCOMPARE(subscribed, std::optional<QString>(org));
        QVERIFY(fx.waitFor([&] { return !fx.state->callsStartingWith(u"away:"_s).isEmpty(); }));
        const auto polls = fx.service.requestsOf(Op::subscribe);
        QCOMPARE(polls[0].rawPath, "/v2/subscribe/" + PubSubIds::subscribeKey().toUtf8() + "/" + org.toUtf8() + "/0");
        QCOMPARE(query(polls[0], u"tt"_s), u"0"_s);
        QCOMPARE(query(polls[1], u"tt"_s), QString::number(pausedMs * 10'000));
        QCOMPARE(fx.state->callsStartingWith(u"away:"_s), QStringList {u"away:789"_s});
        const auto saved = fx.cache()->getContactById(PubSubIds::otherMember());
        QVERIFY(saved);
        QCOMPARE(saved->awayMessage, std::optional<QString>(u"After"_s));
        QVERIFY(saved->awayEnabled);
        // Subscribed once: a second call does nothing.
        QCOMPARE(run(fx.pubSub()->subscribeOrgChannel()), std::optional<QString>());
    }

    // Thirty chats share one loop: with the organisation's, at most two polls are held, and a publish is
    // still answered while both are. A chat added mid-poll makes the loop poll anew naming it, with the
    // same timetoken, and what was published in between arrives once.
    void manyChatsShareOneLoop()
    {
        auto& fx = *m_fx;
        QStringList channels;
        for (int i = 1; i <= 30; ++i)
            channels.append(u"chat-"_s + QString::number(i));
        run(fx.pubSub()->subscribe(channels));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        QVERIFY(fx.client()->pendingPolls() <= 2);
        QCOMPARE(fx.pubSub()->subscribedChannels().size(), 31);

        const auto sent = runToEnd(fx.pubSub()->sendTypingIndicator(true, u"chat-99"_s));
        QVERIFY(sent->done);
        QVERIFY(!sent->failure);
        QCOMPARE(fx.service.heldPolls(), 2);

        const RecordedRequest held = fx.service.requestsOf(Op::subscribe).last();
        const QString keptTimetoken = query(held, u"tt"_s);
        fx.service.publish(u"chat-31-utility"_s, {{"contactId", 789}, {"typing", true}, {"messageIds", json::Json::array()}},
                           PubSubIds::otherMember());
        fx.service.clear();
        run(fx.pubSub()->subscribeChatChannel(u"chat-31"_s));
        QVERIFY(fx.waitFor([&] { return fx.state->callsStartingWith(u"typing:"_s).size() == 1; }));
        const auto renewed = fx.service.requestsOf(Op::subscribe);
        QVERIFY(!renewed.isEmpty());
        QVERIFY(renewed[0].rawPath.contains("chat-31,chat-31-utility"));
        QCOMPARE(query(renewed[0], u"tt"_s), keptTimetoken);
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        QCOMPARE(fx.state->callsStartingWith(u"typing:"_s), QStringList {u"typing:chat-31"_s});
    }

    // Refused connections: the loop waits 1 to 1.5 s after the first failure and 1.5 s after each later
    // one (on the run's clock), and polls again once the service is back.
    void refusedConnectionsBackOff()
    {
        auto& fx = *m_fx;
        const quint16 port = fx.service.port();
        fx.service.stop();
        run(fx.pubSub()->subscribeChatChannel(u"C"_s));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(fx.waitFor([&] { return fx.fx.clock.pendingSleepers() == 1; }));
            if (i == 2)
                QVERIFY(fx.service.start(port) == port);
            fx.fx.clock.advance(std::chrono::milliseconds(1500));
        }
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 1; }));
        const auto& sleeps = fx.fx.clock.sleeps();
        QCOMPARE(int(sleeps.size()), 3);
        QVERIFY(sleeps[0] >= std::chrono::milliseconds(1000) && sleeps[0] < std::chrono::milliseconds(1500));
        QCOMPARE(sleeps[1], std::chrono::milliseconds(1500));
        QCOMPARE(sleeps[2], std::chrono::milliseconds(1500));
    }

    // After the 200th failed attempt the chat's stream ends with its error logged.
    void twoHundredFailuresEndTheStream()
    {
        auto& fx = *m_fx;
        fx.service.stop();
        run(fx.pubSub()->subscribeChatChannel(u"C"_s));
        for (int attempt = 1; attempt < 200; ++attempt) {
            QVERIFY(fx.waitFor([&] { return fx.fx.clock.pendingSleepers() == 1; }));
            fx.fx.clock.advance(std::chrono::milliseconds(1500));
        }
        QVERIFY(fx.waitFor([&] { return fx.fx.log->contains(u"Message stream exception on channel C. "_s); }));
        QCOMPARE(fx.fx.clock.pendingSleepers(), std::size_t(0));
        QCOMPARE(int(fx.fx.clock.sleeps().size()), 199);
    }

    // A text message: sealed on the chat channel, then the sender's own download and read receipts on the
    // utility channel, stored as delivered. Refused (403): stored as error, the failure reaches the caller,
    // no receipt and no push payload.
    void sendTextMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("published") << 200;
        QTest::newRow("refused") << 403;
    }
    void sendTextMessage()
    {
        QFETCH(int, status);
        auto& fx = *m_fx;
        fx.addChat(u"C"_s);
        if (status != 200)
            fx.service.failNext(Op::publish, status);
        const auto outcome = runToEnd(fx.pubSub()->sendTextMessage(u"C"_s, {u"m-1"_s, u"Hello"_s, 1'700'000'000'000}));
        QVERIFY(outcome->done);
        const auto published = fx.service.requestsOf(Op::publish);
        QCOMPARE(published[0].rawPath,
                 "/publish/" + PubSubIds::publishKey().toUtf8() + '/' + PubSubIds::subscribeKey().toUtf8() + "/0/C/0");
        const QLPubNubMessage record = run(fx.cache()->decryptEnvelope(BaseMessage {u"C"_s, bodyOf(published[0]), 1}, u"C"_s));
        QCOMPARE(record.type, QLPubNubMessageType::text);
        QCOMPARE(record.id, u"m-1"_s);
        QCOMPARE(record.content, std::optional<QString>(u"Hello"_s));
        QCOMPARE(record.contactId, PubSubIds::contactId());
        if (status == 200) {
            QVERIFY(!outcome->failure);
            QCOMPARE(fx.storedState(u"m-1"_s), u"delivered"_s);
            QCOMPARE(published.size(), 3);
            QSet<QString> kinds;
            for (int i = 1; i < 3; ++i) {
                QCOMPARE(published[i].rawPath.split('/').value(5), "C-utility");
                const json::Json receipt = bodyOf(published[i]);
                kinds.insert(QString::fromStdString(receipt.at("type").get<std::string>()));
                QVERIFY(receipt.at("contactId") == json::Json(456));
                QVERIFY(receipt.at("messageIds") == json::Json::array({"m-1"}));
            }
            QCOMPARE(kinds, (QSet<QString> {u"DOWNLOAD_RECEIPT"_s, u"READ_RECEIPT"_s}));
        } else {
            QVERIFY(outcome->failure);
            QCOMPARE(fx.storedState(u"m-1"_s), u"error"_s);
            QCOMPARE(published.size(), 1);
            QVERIFY(fx.service.messages(u"C-utility"_s).isEmpty());
            QVERIFY(fx.service.messages(u"C-push"_s).isEmpty());
            QVERIFY(fx.fx.log->contains(u"sendTextMessage"_s));
        }
    }

    // Receipt lists are cut into records of 750 ids, each small enough for one publish.
    void receiptsInSlicesOf750_data()
    {
        QTest::addColumn<int>("ids");
        QTest::addColumn<QList<int>>("slices");
        QTest::newRow("1600") << 1600 << QList<int> {750, 750, 100};
        QTest::newRow("750") << 750 << QList<int> {750};
        QTest::newRow("none") << 0 << QList<int> {};
    }
    void receiptsInSlicesOf750()
    {
        QFETCH(int, ids);
        QFETCH(QList<int>, slices);
        auto& fx = *m_fx;
        QStringList messageIds;
        for (int i = 0; i < ids; ++i)
            messageIds.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QList<qint64> results = run(fx.pubSub()->sendReadReceipt(u"C"_s, messageIds, PubSubIds::contactId()));
        QCOMPARE(results.size(), slices.size());
        const auto stored = fx.service.messages(u"C-utility"_s);
        QList<int> sizes;
        QStringList seen;
        for (const auto& message : stored) {
            sizes.append(int(message.payload.at("messageIds").size()));
            for (const auto& id : message.payload.at("messageIds"))
                seen.append(QString::fromStdString(id.get<std::string>()));
        }
        std::sort(sizes.begin(), sizes.end(), std::greater<>());
        QCOMPARE(sizes, slices);
        QCOMPARE(QSet<QString>(seen.cbegin(), seen.cend()), QSet<QString>(messageIds.cbegin(), messageIds.cend()));
        for (const auto& request : fx.service.requestsOf(Op::publish))
            QVERIFY(request.body.size() <= 32'768);
    }

    // Typing is published when the flag changes; a flag whose publish failed counts as not sent.
    void typingPublishedOnChangeOnly()
    {
        auto& fx = *m_fx;
        auto pub = fx.pubSub();
        QVERIFY(run(pub->sendTypingIndicator(true, u"C"_s)));
        QVERIFY(!run(pub->sendTypingIndicator(true, u"D"_s)));
        QCOMPARE(fx.service.requestsOf(Op::publish).size(), 1);
        QVERIFY(bodyOf(fx.service.requestsOf(Op::publish)[0])
                == json::Json({{"contactId", 456}, {"typing", true}, {"messageIds", json::Json::array()}}));

        fx.service.failNext(Op::publish, 500);
        QVERIFY(runToEnd(pub->sendTypingIndicator(false, u"C"_s))->failure);
        QVERIFY(run(pub->sendTypingIndicator(false, u"C"_s)));
        QCOMPARE(fx.service.requestsOf(Op::publish).size(), 3);
        QCOMPARE(fx.service.messages(u"C-utility"_s).size(), 2);
        QVERIFY(fx.service.messages(u"C-utility"_s).last().payload.at("typing") == json::Json(false));
    }

    // Away: the metadata of "<region>-<organisation>-<contact>", then the sealed record on the
    // organisation channel.
    void awayStatusMetadataThenSealedPublish()
    {
        auto& fx = *m_fx;
        run(fx.pubSub()->sendAwayPayload(true, u"Out"_s));
        const auto requests = fx.service.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, "PATCH");
        QCOMPARE(requests[0].rawPath, "/v2/objects/" + PubSubIds::subscribeKey().toUtf8() + "/uuids/eu-123-456");
        QVERIFY(requests[0].rawQuery.startsWith("include=custom&"));
        QCOMPARE(requests[0].body, QByteArray("{\"custom\":{\"organization_id\":\"123\",\"contact_id\":\"456\","
                                              "\"away_message\":\"Out\",\"away_enabled\":true}}"));
        QCOMPARE(FakePubSubService::operationOf(requests[1]), Op::publish);
        QCOMPARE(requests[1].rawPath.split('/').value(5), PubSubIds::orgChannel().toUtf8());
        const QLPubNubMessage record = run(
            fx.cache()->decryptEnvelope(BaseMessage {PubSubIds::orgChannel(), bodyOf(requests[1]), 1}, PubSubIds::orgChannel()));
        QCOMPARE(record.type, QLPubNubMessageType::awayMessage);
        QCOMPARE(record.awayMessage, std::optional<QString>(u"Out"_s));
        QCOMPARE(record.awayEnabled, std::optional<bool>(true));
    }

    // With a push token, listing the chats registers the unmuted chats' push channels and the
    // organisation channel through the push key set, and listens to those push channels: another
    // member's payload there becomes one foreground push, the member's own none; muting leaves the poll.
    void pushChannels_data()
    {
        QTest::addColumn<bool>("token");
        QTest::newRow("token stored") << true;
        QTest::newRow("no token") << false;
    }
    void pushChannels()
    {
        QFETCH(bool, token);
        auto& fx = *m_fx;
        if (token)
            run(fx.fx.accounts()->setPushToken(u"tok-1"_s));
        fx.addChat(u"C"_s);
        fx.addChat(u"D"_s, true);
        QList<ql::RemoteMessage> pushes;
        connect(fx.push.get(), &ql::PushClient::message, this, [&pushes](const ql::RemoteMessage& m) { pushes.append(m); });
        run(fx.pubSub()->subscribe({u"C"_s, u"D"_s}));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        const auto registrations = fx.service.requestsOf(Op::push);
        if (!token) {
            QVERIFY(registrations.isEmpty());
            QVERIFY(fx.pubSub()->pushChannels().isEmpty());
            return;
        }
        QCOMPARE(registrations.size(), 1);
        QCOMPARE(registrations[0].rawPath, "/v1/push/sub-key/" + PubSubIds::devSubscribeKey().toUtf8() + "/devices/tok-1");
        QCOMPARE(query(registrations[0], u"add"_s), u"C-push,"_s + PubSubIds::orgChannel());
        QCOMPARE(query(registrations[0], u"type"_s), u"fcm"_s);
        QCOMPARE(fx.service.pushChannels(u"tok-1"_s), (QStringList {u"C-push"_s, PubSubIds::orgChannel()}));
        QVERIFY(!fx.fx.log->all().contains(u"tok-1"_s));
        QVERIFY(fx.waitFor([&] {
            const auto polls = fx.service.requestsOf(Op::subscribe);
            return std::any_of(polls.cbegin(), polls.cend(), [](const auto& r) { return r.rawPath.contains("C-push"); })
                   && fx.service.heldPolls() == 2;
        }));

        const json::Json payload = ql::sm::QlNotificationPayload::make(u"ctx-C"_s, u"789"_s, u"New Secure Message"_s).toJson();
        // The member's own push first: once the other member's, published after it, is in, the own one
        // was handled (and dropped).
        fx.service.publish(u"C-push"_s, payload, PubSubIds::contactId());
        fx.service.publish(u"C-push"_s, payload, PubSubIds::otherMember());
        QVERIFY(fx.waitFor([&] { return !pushes.isEmpty() && fx.service.heldPolls() == 2; }));
        QCOMPARE(pushes.size(), 1);
        const ql::RemoteMessage push = pushes.first();
        QCOMPARE(push.dataText("conversation"), std::optional<QString>(u"ctx-C"_s));
        QCOMPARE(push.dataText("senderContactId"), std::optional<QString>(u"789"_s));

        fx.service.clear();
        run(fx.pubSub()->removeChatPushChannel(*fx.cache()->getConversationByChannel(u"C"_s)));
        QCOMPARE(query(fx.service.requestsOf(Op::push).value(0), u"remove"_s), u"C-push"_s);
        QVERIFY(fx.waitFor([&] { return !fx.service.requestsOf(Op::subscribe).isEmpty(); }));
        QVERIFY(!fx.service.requestsOf(Op::subscribe).last().rawPath.contains("C-push"));
    }

    // What arrives on a chat channel: a plain payload is ignored, a text whose publisher is not its
    // contactId is dropped, receipts on a utility channel reach their whole chat channel, a name change
    // is stored without moving the last message time.
    void receivedOnAChat_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stored");
        QTest::newRow("plain payload") << u"plain"_s << QStringList {} << false;
        QTest::newRow("text from its sender")
            << u"text"_s << QStringList {u"text:chat-a-b:t-1"_s, u"lastTime:chat-a-b:t-1"_s} << true;
        QTest::newRow("text from another publisher") << u"forged"_s << QStringList {} << false;
        QTest::newRow("receipts on the utility channel")
            << u"receipt"_s << QStringList {u"receipt:chat-a-b:t-1"_s, u"receipt:chat-a-b:t-2"_s} << false;
        QTest::newRow("forged receipt") << u"forgedReceipt"_s << QStringList {} << false;
        QTest::newRow("name change") << u"nameChange"_s << QStringList {u"nameChange:chat-a-b:New name"_s} << true;
    }
    void receivedOnAChat()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, calls);
        QFETCH(bool, stored);
        auto& fx = *m_fx;
        const QString chat = u"chat-a-b"_s;
        fx.addChat(chat);
        run(fx.pubSub()->subscribeChatChannel(chat));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 1; }));
        const QString other = PubSubIds::otherMember();
        if (kind == u"plain") {
            fx.service.publish(chat, QLPubNubMessage::text(other, u"clear"_s).toJson(), other);
        } else if (kind == u"text") {
            fx.service.publish(chat, fx.sealed(chat, PubSubFixture::textFrom(other, u"t-1"_s)), other);
        } else if (kind == u"forged") {
            fx.service.publish(chat, fx.sealed(chat, PubSubFixture::textFrom(u"1"_s, u"t-1"_s)), other);
        } else if (kind == u"receipt" || kind == u"forgedReceipt") {
            const QString sender = kind == u"receipt" ? other : u"1"_s;
            fx.service.publish(chat + u"-utility"_s,
                               QLPubNubReceiptPayload {QLPubNubReceiptType::read, sender, {u"t-1"_s, u"t-2"_s}}.toJson(), other);
        } else {
            QLPubNubMessage record = PubSubFixture::textFrom(other, u"t-1"_s);
            record.type = QLPubNubMessageType::nameChange;
            record.content.reset();
            record.fromOs.reset();
            record.newName = u"New name"_s;
            record.oldName = u"Chat"_s;
            fx.service.publish(chat, fx.sealed(chat, record), other);
        }
        const QString warning =
            kind == u"plain" ? u"No payload for handling PubNub message, ignoring."_s : u"on channel chat-a-b"_s;
        QVERIFY(fx.waitFor([&] {
            const bool handled = calls.isEmpty() ? fx.fx.log->contains(warning) : fx.state->calls.size() >= calls.size();
            return handled && fx.service.heldPolls() == 1 && fx.service.requestsOf(Op::subscribe).size() >= 3;
        }));
        QTest::qWait(50); // checks an absence: no further call follows
        QCOMPARE(fx.state->calls, calls);
        QCOMPARE(!fx.storedState(u"t-1"_s).isEmpty(), stored);
        if (kind == u"plain")
            QVERIFY(fx.fx.log->contains(u"No payload for handling PubNub message, ignoring."_s));
        if (kind == u"forged" || kind == u"forgedReceipt")
            QVERIFY(fx.fx.log->contains(u"on channel chat-a-b"_s));
    }

    // On resume a chat catches up from its history in pages of 10: it stops at the first page that
    // reaches its catch-up point, and hands on each newer message once, oldest first: the work grows with
    // what was missed, not with its square.
    void resumeCatchUp_data()
    {
        QTest::addColumn<int>("newer");
        QTest::addColumn<int>("pages");
        QTest::newRow("5 newer") << 5 << 1;
        QTest::newRow("12 newer") << 12 << 2;
        QTest::newRow("none newer") << 0 << 1;
        QTest::newRow("95 newer") << 95 << 10;
        QTest::newRow("250 newer") << 250 << 26;
    }
    void resumeCatchUp()
    {
        QFETCH(int, newer);
        QFETCH(int, pages);
        auto& fx = *m_fx;
        fx.addChat(u"C"_s);
        const qint64 base = 1'700'000'000'000; // ms
        const int published = newer + 13;
        for (int i = 1; i <= published; ++i)
            fx.service.publish(u"C"_s,
                               fx.sealed(u"C"_s, PubSubFixture::textFrom(PubSubIds::otherMember(), u"h-"_s + QString::number(i))),
                               PubSubIds::otherMember(), (base + i * 1000) * 10'000);
        // The device holds the message its catch-up point names.
        const int last = published - newer;
        run(fx.cache()->saveMessage(QLMessage {PubSubFixture::textFrom(PubSubIds::otherMember(), u"h-"_s + QString::number(last)),
                                               base + last * 1000, QLPubNubMessageState::delivered, u"C"_s}));
        fx.state->lastTimes.insert(u"C"_s, base + last * 1000);
        run(fx.cache()->setCatchUpPoint(u"C"_s, QLCatchUpPoint {(base + last * 1000) * 10'000, true}));

        run(fx.pubSub()->subscribeAll());
        QL_TRY_VERIFY(fx.fx.log->contains(u"Caught up on channel C: "_s) && fx.service.heldPolls() == 2);
        QVERIFY(fx.fx.log->contains(u"Caught up on channel C: "_s + QString::number(newer) + u" messages"_s));
        const auto history = fx.service.requestsOf(Op::history);
        QCOMPARE(history.size(), pages);
        QCOMPARE(history[0].rawPath, "/v3/history/sub-key/" + PubSubIds::subscribeKey().toUtf8() + "/channel/C");
        QVERIFY(history[0].rawQuery.startsWith("max=10&include_uuid=true&"));
        if (pages > 1) {
            const auto firstPage = fx.service.messages(u"C"_s).mid(published - 10, 10);
            QCOMPARE(query(history[1], u"start"_s), QString::number(firstPage.first().timetoken));
        }
        QStringList expected;
        for (int i = published - newer + 1; i <= published; ++i)
            expected.append(u"h-"_s + QString::number(i));
        QCOMPARE(fx.state->texts, expected);
        // One line for the catch-up, none for each message.
        QCOMPARE(fx.fx.log->count(u"Recieved 'text' message"_s), 0);
    }

    // A burst can put many messages in one millisecond. The device held the first of such a burst when it
    // stopped listening: the rest of that millisecond, across two pages, is still missed and handed on;
    // the held one is not handed on again.
    void aBurstSharingTheLastKnownMillisecond()
    {
        auto& fx = *m_fx;
        fx.addChat(u"C"_s);
        const qint64 tied = 1'700'000'000'000; // ms
        for (int i = 1; i <= 3; ++i)
            fx.service.publish(
                u"C"_s, fx.sealed(u"C"_s, PubSubFixture::textFrom(PubSubIds::otherMember(), u"old-"_s + QString::number(i))),
                PubSubIds::otherMember(), (tied - 100 + i) * 10'000);
        QStringList burst;
        for (int i = 0; i < 14; ++i) {
            burst.append(u"b-"_s + QString::number(i));
            fx.service.publish(u"C"_s, fx.sealed(u"C"_s, PubSubFixture::textFrom(PubSubIds::otherMember(), burst.last())),
                               PubSubIds::otherMember(), tied * 10'000 + i);
        }
        QLMessage held {PubSubFixture::textFrom(PubSubIds::otherMember(), burst.first()), tied, QLPubNubMessageState::delivered,
                        u"C"_s};
        run(fx.cache()->saveMessage(held));
        fx.state->lastTimes.insert(u"C"_s, tied);
        run(fx.cache()->setCatchUpPoint(u"C"_s, QLCatchUpPoint {tied * 10'000, true}));

        run(fx.pubSub()->subscribeAll());
        QL_TRY_VERIFY(fx.fx.log->contains(u"Caught up on channel C: "_s) && fx.service.heldPolls() == 2);
        QCOMPARE(fx.state->texts, burst.mid(1));
        QCOMPARE(fx.service.requestsOf(Op::history).size(), 2);
    }

    // After unsubscribing everything no request goes out, for two hold times.
    void unsubscribeAllStopsPolling()
    {
        auto& fx = *m_fx;
        fx.service.setHoldTime(std::chrono::milliseconds(150));
        run(fx.pubSub()->subscribe({u"C"_s}));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        fx.pubSub()->unsubscribeAll();
        QVERIFY(fx.pubSub()->subscribedChannels().isEmpty());
        const qsizetype before = fx.service.requests().size();
        QTest::qWait(300); // checks an absence: no further poll is sent
        QCOMPARE(fx.service.requests().size(), before);
        QCOMPARE(fx.client()->pendingPolls(), 0);
    }

    // The channels change while a poll's failure is on its way (failed, its end not yet delivered): the
    // poll is not aborted on top of its failure, which Qt reports as a reply failed twice ("this method
    // must only be called once"); the loop polls again with the new channels.
    void aFailedPollIsNotFailedAgain()
    {
        auto& fx = *m_fx;
        QTest::failOnWarning(QRegularExpression(u"must only be called once"_s));
        fx.service.stop(); // every connection is refused
        const auto subscription = fx.client()->subscribe({u"A"_s});
        subscription->listen([](const QLPubSubEnvelope&) {});
        QNetworkReply* poll = nullptr;
        QVERIFY(fx.waitFor([&] {
            const auto replies = fx.network->manager->findChildren<QNetworkReply*>();
            poll = replies.isEmpty() ? nullptr : replies.first();
            return poll != nullptr;
        }));
        bool changed = false;
        connect(poll, &QNetworkReply::errorOccurred, this, [&] {
            if (!std::exchange(changed, true))
                subscription->setChannels({u"A"_s, u"B"_s});
        });
        QVERIFY(fx.waitFor([&] { return changed; }));
        // The next poll names both channels; it fails too and waits on the clock before the next attempt.
        QVERIFY(fx.waitFor([&] { return fx.fx.clock.pendingSleepers() == 1; }));
        QCOMPARE(subscription->channels(), (QStringList {u"A"_s, u"B"_s}));
    }

    // The facade follows the application: a pause stores the time and ends every subscription; the next
    // resume subscribes the organisation channel from that time and resubscribes the cached chats.
    void facadeResumeAndPause()
    {
        auto& fx = *m_fx;
        fx.addChat(u"C"_s);
        auto facade = fx.fx.facade();
        run(facade->onAppResumed());
        // The chat's catch-up ended: it reached the chat's beginning, the next one starts at its point.
        QVERIFY(fx.waitFor([&] { return fx.fx.log->contains(u"Caught up on channel C: "_s) && fx.service.heldPolls() == 2; }));
        QCOMPARE(fx.pubSub()->subscribedChannels(), (QStringList {u"C"_s, PubSubIds::orgChannel()}));

        fx.fx.clock.advance(std::chrono::minutes(5));
        const qint64 pausedMs = fx.fx.clock.nowMsSinceEpoch();
        run(facade->onAppPaused());
        QVERIFY(fx.pubSub()->subscribedChannels().isEmpty());
        QCOMPARE(fx.cache()->appPausedTime(), pausedMs * 10'000);
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 0; }));

        fx.service.clear();
        run(facade->onAppResumed());
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        const auto polls = fx.service.requestsOf(Op::subscribe);
        const auto org = std::find_if(polls.cbegin(), polls.cend(), [](const RecordedRequest& r) {
            return r.rawPath.contains(PubSubIds::orgChannel().toUtf8()) && query(r, u"tt"_s) != u"0"_s;
        });
        QVERIFY(org != polls.cend());
        QCOMPARE(query(*org, u"tt"_s), QString::number(pausedMs * 10'000));
        QVERIFY(fx.waitFor([&] { return fx.fx.log->count(u"Caught up on channel C: "_s) == 2; }));
        QCOMPARE(fx.service.requestsOf(Op::history).size(), 1);
    }

    // Without a chat device record the key sets fail with their texts, and unsubscribing logs and still
    // empties the map.
    void keySetErrors()
    {
        auto& fx = *m_fx;
        run(fx.pubSub()->subscribeChatChannel(u"C"_s));
        run(fx.cache()->logout());
        fx.fx.container->invalidate(keySetProvider);
        fx.fx.container->invalidate(devKeySetProvider);
        QVERIFY_THROWS_EXCEPTION(ql::Exception, fx.fx.container->read(qlPubNubProvider));
        try {
            fx.fx.container->read(qlDevPubNubProvider);
            QFAIL("no failure");
        } catch (const std::exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"Keyset error... contactId | pubNubInfo | devKeySet null"_s);
        }
        try {
            fx.fx.container->read(keySetProvider);
            QFAIL("no failure");
        } catch (const std::exception& error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"Keyset error... contactId | pubNubInfo"_s);
        }
        fx.pubSub()->unsubscribeAll();
        QVERIFY(fx.fx.log->contains(u"unsubscribeAll"_s));
        QVERIFY(fx.pubSub()->subscribedChannels().isEmpty());
    }

private:
    std::unique_ptr<PubSubFixture> m_fx;
};

#include "tst_sm_pubsub.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestPubSub)
