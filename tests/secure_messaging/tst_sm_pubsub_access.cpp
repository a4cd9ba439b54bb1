// When the service withdraws the member's access to one chat, and when a member publishes a record in
// another's name, against the kit's loopback service: the refused chat alone is dropped (its channels
// leave the subscription at once, the others go on without a wait), push channels are registered only
// for the listed chats and a refused one does not stop the others, a refused history costs only its
// chat, and membership records count only from the member they name.

#include "pubsub_fixture.h"
#include "ql_secure_messaging/models/ql_push_payload.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
using ql::test::FakePubSubService;
using ql::test::PubSubFixture;
using ql::test::PubSubIds;
using ql::test::RecordedRequest;
using ql::test::run;
using Op = FakePubSubService::Operation;

namespace {

QString query(const RecordedRequest& request, const QString& name)
{
    return FakePubSubService::queryValue(request, name).value_or(u"<absent>"_s);
}

/// The channels of a chat the member may read and write, with its utility and push channels.
QStringList chatGrant(const QString& channel)
{
    return {channel, channel + u"-utility"_s, channel + u"-push"_s};
}

QLPubNubMessage recordOf(QLPubNubMessageType type, const QString& contactId, const QString& id)
{
    QLPubNubMessage record = PubSubFixture::textFrom(contactId, id);
    record.type = type;
    record.content.reset();
    record.fromOs.reset();
    if (type == QLPubNubMessageType::nameChange)
        record.newName = u"Renamed"_s;
    if (type == QLPubNubMessageType::chatInvitation)
        record.newToChatIds = QList<qint64> {456};
    return record;
}

} // namespace

class TestPubSubAccess : public QObject {
    Q_OBJECT

private slots:
    void init() { m_fx = std::make_unique<PubSubFixture>(); }
    void cleanup() { m_fx.reset(); }

    // Taken out of chat A while both chats are listened to: the next poll is refused (403, A's channels
    // named), A's channels leave the subscription (logged once, its push channel removed) and the loop
    // polls again at once for B, whose messages and pushes keep arriving.
    void aWithdrawnChatLeavesTheOthers()
    {
        auto& fx = *m_fx;
        run(fx.fx.accounts()->setPushToken(u"tok-1"_s));
        fx.service.grant(PubSubIds::authKey(), PubSubIds::contactId(),
                         QStringList {PubSubIds::orgChannel()} + chatGrant(u"A"_s) + chatGrant(u"B"_s));
        fx.addChat(u"A"_s);
        fx.addChat(u"B"_s);
        QList<ql::RemoteMessage> pushes;
        connect(fx.push.get(), &ql::PushClient::message, this, [&pushes](const ql::RemoteMessage& m) { pushes.append(m); });
        run(fx.pubSub()->subscribe({u"A"_s, u"B"_s}));
        QVERIFY(fx.waitFor([&] {
            const auto polls = fx.service.requestsOf(Op::subscribe);
            return fx.service.heldPolls() == 2 && !polls.isEmpty() && polls.last().rawPath.contains("B-push");
        }));
        QCOMPARE(fx.pubSub()->pushChannels(), (QStringList {u"A-push"_s, u"B-push"_s}));

        // The server takes the member out of A: its grant no longer names A's channels.
        fx.service.grant(PubSubIds::authKey(), PubSubIds::contactId(), QStringList {PubSubIds::orgChannel()} + chatGrant(u"B"_s));
        fx.service.clear();
        const QString other = PubSubIds::otherMember();
        fx.service.publish(u"B"_s, fx.sealed(u"B"_s, PubSubFixture::textFrom(other, u"b-1"_s)), other);
        QVERIFY(fx.waitFor([&] {
            return fx.state->texts.contains(u"b-1"_s) && fx.service.heldPolls() == 2
                   && fx.fx.log->contains(u"refused chat channel A"_s);
        }));
        const auto polls = fx.service.requestsOf(Op::subscribe);
        const auto namingA = std::count_if(polls.cbegin(), polls.cend(), [](const RecordedRequest& r) {
            return r.rawPath.split('/').value(4).split(',').contains("A");
        });
        QCOMPARE(namingA, 1);                                  // refused once, never asked again
        QCOMPARE(fx.fx.clock.sleeps().size(), std::size_t(0)); // no wait before polling for B
        QVERIFY(!fx.pubSub()->subscribedChannels().contains(u"A"_s));
        QVERIFY(fx.pubSub()->subscribedChannels().contains(u"B"_s));
        QCOMPARE(fx.pubSub()->pushChannels(), QStringList {u"B-push"_s});
        QVERIFY(fx.waitFor([&] { return !fx.service.requestsOf(Op::push).isEmpty(); }));
        QCOMPARE(query(fx.service.requestsOf(Op::push).first(), u"remove"_s), u"A-push"_s);

        // B goes on: a message and another member's push.
        fx.service.publish(u"B"_s, fx.sealed(u"B"_s, PubSubFixture::textFrom(other, u"b-2"_s)), other);
        fx.service.publish(u"B-push"_s, QlNotificationPayload::make(u"ctx-B"_s, other, u"New Secure Message"_s).toJson(), other);
        QVERIFY(fx.waitFor([&] { return fx.state->texts.contains(u"b-2"_s) && pushes.size() == 1; }));
        QCOMPARE(pushes.first().dataText("conversation"), std::optional<QString>(u"ctx-B"_s));
        QCOMPARE(fx.fx.log->count(u"refused chat channel A"_s), 1);
        QVERIFY(!fx.fx.log->contains(u"Message stream exception"_s));

        // A resume does not ask for A again; a listing that names it does.
        fx.pubSub()->unsubscribeAll();
        fx.service.clear();
        run(fx.pubSub()->subscribeAll());
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        for (const RecordedRequest& poll : fx.service.requestsOf(Op::subscribe))
            QVERIFY(!poll.rawPath.split('/').value(4).split(',').contains("A"));
        QVERIFY(fx.pubSub()->refusedChats().contains(u"A"_s));
        fx.service.grant(PubSubIds::authKey(), PubSubIds::contactId(), {u"*"_s});
        run(fx.pubSub()->subscribe({u"A"_s, u"B"_s}));
        QVERIFY(fx.pubSub()->subscribedChannels().contains(u"A"_s));
        QVERIFY(fx.pubSub()->refusedChats().isEmpty());
    }

    // Listing the chats registers push channels for the listed chats only (a cached chat the member was
    // taken out of is not named); a channel the service refuses is left out and the rest registered.
    void pushRegistrationOfTheListedChats_data()
    {
        QTest::addColumn<bool>("refuseC");
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<QStringList>("registered");
        const QString org = PubSubIds::orgChannel();
        QTest::newRow("all granted") << false << QStringList {u"B-push,C-push,"_s + org}
                                     << QStringList {u"B-push"_s, u"C-push"_s, org};
        QTest::newRow("C-push refused") << true << QStringList {u"B-push,C-push,"_s + org, u"B-push,"_s + org}
                                        << QStringList {u"B-push"_s, org};
    }
    void pushRegistrationOfTheListedChats()
    {
        QFETCH(bool, refuseC);
        QFETCH(QStringList, attempts);
        QFETCH(QStringList, registered);
        auto& fx = *m_fx;
        run(fx.fx.accounts()->setPushToken(u"tok-1"_s));
        QStringList grant = QStringList {PubSubIds::orgChannel()} + chatGrant(u"B"_s) + chatGrant(u"C"_s);
        if (refuseC)
            grant.removeAll(u"C-push"_s);
        fx.service.grant(PubSubIds::authKey(), PubSubIds::contactId(), grant);
        fx.addChat(u"A"_s); // cached, no longer listed
        fx.addChat(u"B"_s);
        fx.addChat(u"C"_s);
        run(fx.pubSub()->subscribe({u"B"_s, u"C"_s}));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 2; }));
        QStringList sent;
        for (const RecordedRequest& request : fx.service.requestsOf(Op::push))
            sent.append(query(request, u"add"_s));
        QCOMPARE(sent, attempts);
        QCOMPARE(fx.service.pushChannels(u"tok-1"_s), registered);
        QCOMPARE(fx.fx.log->count(u"QLX Push Subscribe Error"_s), refuseC ? 1 : 0);
        QVERIFY(!fx.pubSub()->pushChannels().contains(u"A-push"_s));
        QCOMPARE(fx.pubSub()->pushChannels().contains(u"C-push"_s), !refuseC);
        QVERIFY(fx.pubSub()->pushChannels().contains(u"B-push"_s));
    }

    // A resume with chat A's access gone: A's poll and history are refused, B still catches up on what
    // it missed and keeps receiving.
    void resumeWithOneChatRefused()
    {
        auto& fx = *m_fx;
        fx.service.grant(PubSubIds::authKey(), PubSubIds::contactId(), QStringList {PubSubIds::orgChannel()} + chatGrant(u"B"_s));
        fx.addChat(u"A"_s);
        fx.addChat(u"B"_s);
        const QString other = PubSubIds::otherMember();
        for (int i = 1; i <= 3; ++i) {
            fx.service.publish(u"A"_s, fx.sealed(u"A"_s, PubSubFixture::textFrom(other, u"a-"_s + QString::number(i))), other);
            fx.service.publish(u"B"_s, fx.sealed(u"B"_s, PubSubFixture::textFrom(other, u"b-"_s + QString::number(i))), other);
        }
        run(fx.pubSub()->subscribeAll());
        QVERIFY(fx.waitFor(
            [&] { return fx.fx.log->contains(u"Caught up on channel B: 3 messages"_s) && fx.service.heldPolls() == 2; }));
        fx.service.publish(u"B"_s, fx.sealed(u"B"_s, PubSubFixture::textFrom(other, u"b-4"_s)), other);
        QVERIFY(fx.waitFor([&] { return fx.state->texts.contains(u"b-4"_s); }));
        QCOMPARE(QSet<QString>(fx.state->texts.cbegin(), fx.state->texts.cend()),
                 (QSet<QString> {u"b-1"_s, u"b-2"_s, u"b-3"_s, u"b-4"_s}));
        QVERIFY(fx.pubSub()->refusedChats().contains(u"A"_s));
        QCOMPARE(fx.fx.log->count(u"refused chat channel A"_s), 1);
        QCOMPARE(fx.fx.clock.sleeps().size(), std::size_t(0));
    }

    // Listing the chats at a start without a resume (hidden in the tray): every listed chat catches up,
    // beyond the history's first page, so each missed message is handed on (and gets its download
    // receipt). A chat with a catch-up point pages back to it; a chat without one (new to the device)
    // pages back to what the member received, here its beginning, reading the member's receipts back
    // from its utility channel. Neither uses the chats' last message times (the server's newest, or a
    // device clock's).
    void listingCatchesUpEveryChat()
    {
        auto& fx = *m_fx;
        fx.addChat(u"K"_s);
        fx.addChat(u"N"_s);
        const QString other = PubSubIds::otherMember();
        const qint64 base = 1'700'000'000'000; // ms
        for (int i = 1; i <= 30; ++i)
            fx.service.publish(u"K"_s, fx.sealed(u"K"_s, PubSubFixture::textFrom(other, u"k-"_s + QString::number(i))), other,
                               (base + i * 1000) * 10'000);
        fx.service.publish(u"N"_s, fx.sealed(u"N"_s, PubSubFixture::textFrom(other, u"n-1"_s)), other);
        // K was caught up to k-5 (k-6 … k-30 arrived since).
        run(fx.cache()->setCatchUpPoint(u"K"_s, QLCatchUpPoint {(base + 5 * 1000) * 10'000, true}));
        fx.state->lastTimes.insert(u"K"_s, base + 30 * 1000);
        fx.state->lastTimes.insert(u"N"_s, base);
        run(fx.pubSub()->subscribe({u"K"_s, u"N"_s}, true));
        // Wait for the catch-ups' ends, not a count.
        QVERIFY(fx.waitFor([&] {
            return fx.fx.log->contains(u"Caught up on channel K: 25 messages"_s)
                   && fx.fx.log->contains(u"Caught up on channel N: 1 messages"_s) && fx.service.heldPolls() == 2;
        }));
        QStringList expected {u"n-1"_s};
        for (int i = 6; i <= 30; ++i)
            expected.append(u"k-"_s + QString::number(i));
        QCOMPARE(QSet<QString>(fx.state->texts.cbegin(), fx.state->texts.cend()),
                 QSet<QString>(expected.cbegin(), expected.cend()));
        QStringList paged;
        for (const RecordedRequest& request : fx.service.requestsOf(Op::history))
            paged.append(QString::fromUtf8(request.rawPath.mid(request.rawPath.lastIndexOf('/') + 1)));
        paged.sort();
        QCOMPARE(paged, (QStringList {u"K"_s, u"K"_s, u"K"_s, u"N"_s, u"N-utility"_s}));
    }

    // JOIN, LEAVE, CHAT_INVITATION and NAME_CHANGE count only from the member they name: another member
    // cannot make the member "leave" or "join", nor speak for a third. A forged one is dropped with a
    // log line, neither shown nor stored.
    void membershipRecordsOnlyFromTheMemberTheyName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QStringList>("calls");
        const QString me = PubSubIds::contactId();
        const QString other = PubSubIds::otherMember();
        const auto leave = int(QLPubNubMessageType::leave);
        const auto join = int(QLPubNubMessageType::join);
        QTest::newRow("the member's LEAVE from another member") << leave << me << other << QStringList {};
        QTest::newRow("a third's LEAVE from another member") << leave << u"555"_s << other << QStringList {};
        QTest::newRow("a LEAVE from the member it names")
            << leave << other << other << QStringList {u"joinOrLeave:C:r-1"_s, u"leave:C:r-1"_s, u"lastTime:C:r-1"_s};
        QTest::newRow("the member's own LEAVE")
            << leave << me << me << QStringList {u"joinOrLeave:C:r-1"_s, u"leave:C:r-1"_s, u"lastTime:C:r-1"_s};
        QTest::newRow("the member's JOIN from another member") << join << me << other << QStringList {};
        QTest::newRow("a JOIN from the member it names")
            << join << other << other << QStringList {u"joinOrLeave:C:r-1"_s, u"join:C:r-1"_s, u"lastTime:C:r-1"_s};
        QTest::newRow("a NAME_CHANGE in a third's name")
            << int(QLPubNubMessageType::nameChange) << u"555"_s << other << QStringList {};
        QTest::newRow("a CHAT_INVITATION in a third's name")
            << int(QLPubNubMessageType::chatInvitation) << u"555"_s << other << QStringList {};
    }
    void membershipRecordsOnlyFromTheMemberTheyName()
    {
        QFETCH(int, type);
        QFETCH(QString, named);
        QFETCH(QString, publisher);
        QFETCH(QStringList, calls);
        auto& fx = *m_fx;
        fx.addChat(u"C"_s);
        run(fx.pubSub()->subscribeChatChannel(u"C"_s));
        QVERIFY(fx.waitFor([&] { return fx.service.heldPolls() == 1; }));
        fx.service.publish(u"C"_s, fx.sealed(u"C"_s, recordOf(QLPubNubMessageType(type), named, u"r-1"_s)), publisher);
        // A text from its sender after it: once that is in, the record before it was handled.
        fx.service.publish(u"C"_s, fx.sealed(u"C"_s, PubSubFixture::textFrom(publisher, u"t-1"_s)), publisher);
        QVERIFY(fx.waitFor([&] { return fx.state->texts.contains(u"t-1"_s); }));
        const auto recordCalls = [&] {
            QStringList all = fx.state->calls;
            all.removeIf([](const QString& call) { return call.endsWith(u":t-1"_s); });
            return all;
        };
        QL_TRY_COMPARE(recordCalls(), calls);
        QL_TRY_COMPARE(fx.storedState(u"r-1"_s).isEmpty(), calls.isEmpty());
        const QString dropped = u"Dropped a "_s + wireValue(QLPubNubMessageType(type)) + u" record on channel C"_s;
        QL_TRY_COMPARE(fx.fx.log->contains(dropped), calls.isEmpty());
    }

private:
    std::unique_ptr<PubSubFixture> m_fx;
};

#include "tst_sm_pubsub_access.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestPubSubAccess)
