// Every text another member published reaches the member once, whatever the timing: the chat engine
// signed in as "demo" on the kit's stateful fake chat server catches the team chat up on one road after
// another (a late handshake answer, a start hidden in the tray, a sign-out in the middle, a first
// sign-in, a sender not found for a network failure, a device clock ahead). On each road every text of
// demo2 is stored once and download-receipted once by demo, and the catch-up point never passes a text
// without that receipt.

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/fake_chat_server.h"
#include "kit/patience.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_content_state.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::ChatFixture;
using ql::test::FakeChatServer;
using ql::test::FakePubSubService;
using ql::test::run;
using ql::test::runToEnd;

namespace {

enum class Road {
    lateHandshake,
    trayAfterInStepGap,
    signOutSameMember,
    signOutOtherMemberBetween,
    forcedSignOut,
    firstSignIn,
    firstSignInReceivedElsewhere,
    lookupFails,
    clockAhead,
};

const QString kDemo = QStringLiteral("1001");
const QString kDemo2 = QStringLiteral("1002");

} // namespace

class TestCatchUpRoads : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<ChatFixture>(false);
        m_chat = std::make_unique<FakeChatServer>(m_fx->service, m_fx->service);
        const QString token = ql::test::signIn(u"a-1"_s, "123", u"t"_s).accessToken.value;
        m_chat->addMember({u"demo"_s, {token}, kDemo, u"Demo"_s, u"Member"_s});
        m_chat->addMember({u"demo2"_s,
                           {u"demo2-token"_s, ql::test::signIn(u"a-2"_s, "123", u"t2"_s).accessToken.value},
                           kDemo2,
                           u"Dana"_s,
                           u"Second"_s});
        m_team = m_chat->createChat(u"demo"_s, {u"demo2"_s}, u"Demo team"_s, u"DIRECTORY"_s, true);
        QVERIFY(!m_team.isEmpty());
        m_channel = m_chat->chat(m_team)->channel;
    }

    void cleanup()
    {
        m_chat.reset();
        m_fx.reset();
    }

    void everyTextOnceWhateverTheRoad_data()
    {
        QTest::addColumn<int>("road");
        QTest::newRow("texts published while the handshake's answer is late") << int(Road::lateHandshake);
        QTest::newRow("a start in the tray after a run marked the point in step before texts it never got")
            << int(Road::trayAfterInStepGap);
        QTest::newRow("sign-out in the middle, the same member signs in again") << int(Road::signOutSameMember);
        QTest::newRow("sign-out in the middle, another member in between") << int(Road::signOutOtherMemberBetween);
        QTest::newRow("forced sign-out in the middle, the same member signs in again") << int(Road::forcedSignOut);
        QTest::newRow("first sign-in with texts never received") << int(Road::firstSignIn);
        QTest::newRow("first sign-in, the older texts received on another device") << int(Road::firstSignInReceivedElsewhere);
        QTest::newRow("a sender whose lookup fails for the network") << int(Road::lookupFails);
        QTest::newRow("a device clock an hour ahead of the service") << int(Road::clockAhead);
    }

    void everyTextOnceWhateverTheRoad()
    {
        QFETCH(int, road);
        ql::test::ChatTexts texts;
        // Texts demo received on another device: they need no receipt from this one.
        QSet<QString> receivedElsewhere;
        // The catch-up lines of the roads' earlier sessions.
        int caughtUpBefore = 0;
        switch (Road(road)) {
        case Road::lateHandshake: {
            closeWhileTextsComeIn(30);
            if (QTest::currentTestFailed())
                return;
            m_fx->service.holdHandshakes();
            restart();
            // The history's first page is shown while the handshake waits for its answer.
            QL_TRY_COMPARE(shownTexts().size(), 15);
            QL_TRY_VERIFY(m_fx->service.heldHandshakes() > 0);
            for (int i = 1; i <= 20; ++i)
                postFromDemo2(u"during the handshake "_s + QString::number(i));
            m_fx->service.releaseHandshakes();
            break;
        }
        case Road::trayAfterInStepGap: {
            startChatSubscribed();
            if (QTest::currentTestFailed())
                return;
            receiveOne();
            m_fx->pubSub()->unsubscribeAll();
            const qint64 before = m_fx->service.messages(m_channel).last().timetoken;
            for (int i = 1; i <= 5; ++i)
                postFromDemo2(u"never got "_s + QString::number(i));
            // A run that marked the point in step before those texts, and then stored later ones live.
            run(m_fx->cache()->setCatchUpPoint(m_channel, QLCatchUpPoint {before, true}));
            for (int i = 1; i <= 3; ++i) {
                QLPubNubMessage record = QLPubNubMessage::text(kDemo2, u"live"_s);
                record.id = postFromDemo2(u"live "_s + QString::number(i));
                const qint64 timetoken = m_fx->service.messages(m_channel).last().timetoken;
                run(m_fx->cache()->saveMessage(
                    QLMessage {record, timetoken / 10'000, QLPubNubMessageState::delivered, m_channel}));
            }
            // Started again hidden in the tray: no resume, only the start-up's listing.
            restart();
            break;
        }
        case Road::signOutSameMember:
        case Road::signOutOtherMemberBetween:
        case Road::forcedSignOut: {
            closeWhileTextsComeIn(250);
            if (QTest::currentTestFailed())
                return;
            m_fx->service.holdHistory(QLPubNubService::kResumePageSize);
            restart();
            QL_TRY_COMPARE(shownTexts().size(), 15);
            QL_TRY_VERIFY(m_fx->service.heldHistory() > 0);
            verifyPointPassesNoUnreceiptedText();
            m_fx->service.on("DELETE", "/api/v2/authorizations/logout",
                             Road(road) == Road::forcedSignOut
                                 ? ql::test::Reply::json(401, "{\"message\": \"Session ended\"}")
                                 : ql::test::Reply::json(200, "{\"individualAccountId\": \"a-1\"}"));
            runToEnd(m_fx->facade()->logout(std::nullopt));
            m_fx->service.releaseHistory();
            // The ended session's catch-up ends quietly: a debug line, no error.
            QL_TRY_VERIFY(m_fx->fx->log->contains(u"subscribeChatChannel of "_s + m_channel + u" ended with its chat session"_s));
            if (Road(road) == Road::signOutOtherMemberBetween) {
                m_fx->fx->signIn(u"a-2"_s, "123", rest::QLRegion::us, u"t2"_s);
                run(m_fx->fx->accounts()->setDeviceId(u"dev-demo2"_s));
                startChatForSignedInMember(m_fx->container(), true);
                runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
                QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + m_channel));
                m_fx->service.on("DELETE", "/api/v2/authorizations/logout",
                                 ql::test::Reply::json(200, "{\"individualAccountId\": \"a-2\"}"));
                runToEnd(m_fx->facade()->logout(std::nullopt));
                // Nothing of demo's: demo2's texts are its own, it receipted none.
                QVERIFY(downloadReceipts(kDemo2).isEmpty());
            }
            caughtUpBefore = caughtUpLines();
            m_fx->fx->signIn(u"a-1"_s, "123", rest::QLRegion::us, u"t"_s);
            run(m_fx->fx->accounts()->setDeviceId(u"dev-demo"_s));
            startChatForSignedInMember(m_fx->container(), true);
            runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
            break;
        }
        case Road::firstSignIn:
        case Road::firstSignInReceivedElsewhere: {
            for (int i = 1; i <= 40; ++i) {
                const QString id = postFromDemo2(u"before the first sign-in "_s + QString::number(i));
                if (Road(road) == Road::firstSignInReceivedElsewhere && i <= 25)
                    receivedElsewhere.insert(id);
            }
            if (!receivedElsewhere.isEmpty())
                m_fx->service.publish(
                    m_channel + u"-utility"_s,
                    QLPubNubReceiptPayload {QLPubNubReceiptType::downloaded, kDemo,
                                            QList<QString>(receivedElsewhere.cbegin(), receivedElsewhere.cend())}
                        .toJson(),
                    kDemo);
            startChatSubscribed();
            break;
        }
        case Road::lookupFails: {
            closeWhileTextsComeIn(12);
            if (QTest::currentTestFailed())
                return;
            // demo3 joins the directory after this start fetched the contacts; looking it up fails.
            m_fx->service.on("GET", "/api/v2/secure-chats/contacts/1003", ql::test::Action::close());
            m_fx->service.holdHandshakes();
            restart();
            QL_TRY_VERIFY(m_fx->service.heldHandshakes() > 0);
            // The history's first page ("seen" and the 12) is shown: demo3's texts come by the catch-up alone.
            QL_TRY_COMPARE(shownTexts().size(), 13);
            m_chat->addMember({u"demo3"_s, {u"demo3-token"_s}, u"1003"_s, u"Robin"_s, u"Third"_s});
            QSet<QString> fromDemo3;
            for (int i = 1; i <= 3; ++i)
                fromDemo3.insert(m_chat->postText(m_team, u"demo3"_s, u"from demo3 "_s + QString::number(i)));
            m_missed += fromDemo3;
            m_fx->service.releaseHandshakes();
            QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + m_channel));
            QVERIFY((downloadReceipts() & fromDemo3).isEmpty());
            verifyPointPassesNoUnreceiptedText();
            // The others' receipts went out and were kept before the program ends (the history's first page
            // can come after the catch-up).
            QL_TRY_VERIFY(std::all_of(m_missed.cbegin(), m_missed.cend(), [&](const QString& id) {
                const auto kept = m_fx->cache()->getReceiptFromMemory(id, kDemo);
                return fromDemo3.contains(id) || (kept && kept->downloadedAt);
            }));
            // The next start finds demo3 in the directory and takes those texts up.
            m_fx->service.on("GET", "/api/v2/secure-chats/contacts/1003",
                             ql::test::Reply::json(200, "{\"id\": 1003, \"firstName\": \"Robin\", \"lastName\": \"Third\", "
                                                        "\"groupsName\": [], \"smUser\": true}"));
            caughtUpBefore = caughtUpLines();
            restart();
            break;
        }
        case Road::clockAhead: {
            startChatSubscribed();
            if (QTest::currentTestFailed())
                return;
            receiveOne();
            // The member's own text, stamped by a device clock an hour ahead of the service.
            run(m_fx->pubSub()->sendTextMessage(m_channel,
                                                {u"own-ahead"_s, u"Mine"_s, QDateTime::currentMSecsSinceEpoch() + 3'600'000}));
            m_fx->pubSub()->unsubscribeAll();
            m_missed.clear();
            for (int i = 1; i <= 12; ++i)
                m_missed.insert(postFromDemo2(u"in the skew "_s + QString::number(i)));
            restart();
            break;
        }
        }

        const QSet<QString> all = demo2Texts();
        QL_TRY_VERIFY2(
            (downloadReceipts() | receivedElsewhere).contains(all),
            qPrintable(QString::number((all - downloadReceipts() - receivedElsewhere).size()) + u" texts without a receipt"_s));
        QL_TRY_VERIFY(caughtUpLines() > caughtUpBefore);
        QL_TRY_VERIFY(m_fx->cache()->catchUpPoint(m_channel) && m_fx->cache()->catchUpPoint(m_channel)->inStep);
        // One download receipt of demo each, counting the other device's.
        const QHash<QString, int> counts = downloadReceiptCounts();
        for (const QString& id : all) {
            QVERIFY2(counts.value(id) == 1,
                     qPrintable(textOf(id) + u": "_s + QString::number(counts.value(id)) + u" receipts"_s));
            if (!receivedElsewhere.contains(id))
                QVERIFY2(m_fx->cache()->database()->get(QLSecureMessagingCache::messagesStoreName(), id),
                         qPrintable(id + u" not stored"_s));
        }
        const QStringList shown = shownTexts();
        QCOMPARE(shown.size(), QSet<QString>(shown.cbegin(), shown.cend()).size());
        verifyPointPassesNoUnreceiptedText();
        QVERIFY2(!m_fx->fx->log->contains(u"subscribeChatChannel error"_s), qPrintable(m_fx->fx->log->all()));
    }

    // The point a member's sign-out keeps is read for that member only: another member signed in on the
    // same program finds none of it.
    void aKeptPointIsReadOnlyForItsMember()
    {
        startChatSubscribed();
        if (QTest::currentTestFailed())
            return;
        QL_TRY_VERIFY(m_fx->cache()->catchUpPoint(m_channel) && m_fx->cache()->catchUpPoint(m_channel)->inStep);
        const qint64 demoPoint = m_fx->cache()->catchUpPoint(m_channel)->timetoken;
        rest::QLRegisterChatDeviceDto device = *m_fx->cache()->device();
        QCOMPARE(device.contactId, kDemo);
        m_fx->service.on("DELETE", "/api/v2/authorizations/logout",
                         ql::test::Reply::json(200, "{\"individualAccountId\": \"a-1\"}"));
        run(m_fx->facade()->logout(std::nullopt));
        QCOMPARE(m_fx->cache()->catchUpPoint(m_channel), std::nullopt);

        // Another member's chat device on the same program, then demo's again.
        device.contactId = kDemo2;
        run(m_fx->cache()->setDevice(device));
        QCOMPARE(m_fx->cache()->catchUpPoint(m_channel), std::nullopt);
        device.contactId = kDemo;
        run(m_fx->cache()->setDevice(device));
        QVERIFY(m_fx->cache()->catchUpPoint(m_channel) == (QLCatchUpPoint {demoPoint, true, true}));
    }

private:
    /// The signed-in member's chat engine started, its long poll held on the team chat.
    void startChatSubscribed()
    {
        run(m_fx->fx->accounts()->setDeviceId(u"dev-demo"_s));
        m_fx->service.on(
            "POST", "/api/v2/organizations/settings",
            ql::test::Reply::json(200, "{\"organizationId\": 123, \"organizationName\": \"Demo\", \"enableSecureChat\": true}"));
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
        QL_TRY_VERIFY(m_fx->service.heldPolls() > 0
                      && !m_fx->service.requestsOf(FakePubSubService::Operation::subscribe).isEmpty()
                      && m_fx->service.requestsOf(FakePubSubService::Operation::subscribe).last().path.contains(m_channel));
    }

    /// The member's chat engine started (a first text receipted), then closed while demo2 posted `count`
    /// texts to the team chat (their ids in `m_missed`).
    void closeWhileTextsComeIn(int count)
    {
        startChatSubscribed();
        if (QTest::currentTestFailed())
            return;
        receiveOne();
        m_fx->pubSub()->unsubscribeAll();
        m_missed.clear();
        for (int i = 1; i <= count; ++i)
            m_missed.insert(postFromDemo2(u"missed "_s + QString::number(i)));
    }

    /// demo2 posts a text that the engine receives live; its receipt went out and the engine kept it (a
    /// program ended while its answer was on its way would send it again).
    void receiveOne()
    {
        const QString seen = postFromDemo2(u"seen"_s);
        QL_TRY_VERIFY(downloadReceipts().contains(seen));
        QL_TRY_VERIFY(m_fx->cache()->getReceiptFromMemory(seen, kDemo)
                      && m_fx->cache()->getReceiptFromMemory(seen, kDemo)->downloadedAt);
    }

    int caughtUpLines() const { return m_fx->fx->log->count(u"Caught up on channel "_s + m_channel + u": "_s); }

    QString postFromDemo2(const QString& text) { return m_chat->postText(m_team, u"demo2"_s, text); }

    void restart()
    {
        m_fx->fx->start();
        m_fx->fx->initialize();
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
    }

    /// The ids of the texts other members than demo published on the team chat.
    QSet<QString> demo2Texts() const
    {
        QSet<QString> ids;
        for (const auto& message : m_fx->service.messages(m_channel)) {
            if (message.publisher == kDemo)
                continue;
            const auto record = FakeChatServer::openRecord(message.payload, m_chat->chat(m_team)->key);
            if (record && record->value("type", std::string()) == "TEXT")
                ids.insert(QString::fromStdString(record->value("id", std::string())));
        }
        return ids;
    }

    /// The text of a record on the team chat, for failure messages.
    QString textOf(const QString& id) const
    {
        for (const auto& message : m_fx->service.messages(m_channel)) {
            const auto record = FakeChatServer::openRecord(message.payload, m_chat->chat(m_team)->key);
            if (record && QString::fromStdString(record->value("id", std::string())) == id)
                return QString::fromStdString(record->value("content", std::string()));
        }
        return id;
    }

    /// The catch-up point of the member signed in lies before every text of another member that has no
    /// download receipt from demo.
    void verifyPointPassesNoUnreceiptedText()
    {
        const std::optional<QLCatchUpPoint> point = m_fx->cache()->catchUpPoint(m_channel);
        if (!point)
            return;
        const QSet<QString> receipted = downloadReceipts();
        for (const auto& message : m_fx->service.messages(m_channel)) {
            if (message.publisher == kDemo || message.timetoken > point->timetoken)
                continue;
            const auto record = FakeChatServer::openRecord(message.payload, m_chat->chat(m_team)->key);
            if (!record || record->value("type", std::string()) != "TEXT")
                continue;
            const QString id = QString::fromStdString(record->value("id", std::string()));
            QVERIFY2(receipted.contains(id),
                     qPrintable(u"the point "_s + QString::number(point->timetoken) + u" passed the unreceipted "_s + id));
        }
    }

    /// The ids of the download receipts a member (by default demo) published on the team chat.
    QSet<QString> downloadReceipts(const QString& contactId = kDemo) const
    {
        const QHash<QString, int> counts = downloadReceiptCounts(contactId);
        return QSet<QString>(counts.keyBegin(), counts.keyEnd());
    }

    /// How many download receipts a member published on the team chat for each message id.
    QHash<QString, int> downloadReceiptCounts(const QString& contactId = kDemo) const
    {
        QHash<QString, int> counts;
        for (const auto& receipt : m_fx->service.messages(m_channel + u"-utility"_s)) {
            if (receipt.publisher != contactId || receipt.payload.value("type", std::string()) != "DOWNLOAD_RECEIPT")
                continue;
            for (const auto& id : receipt.payload.value("messageIds", json::Json::array()))
                ++counts[QString::fromStdString(id.get<std::string>())];
        }
        return counts;
    }

    /// The ids of the texts the chat's conversation shows, newest first.
    QStringList shownTexts() const
    {
        QStringList ids;
        for (const ChatViewMessage& message : m_fx->container().read(QLSecureMessagingContentStateFamily(m_channel))) {
            if (message.kind == ChatViewMessageKind::text)
                ids.append(message.id);
        }
        return ids;
    }

    std::unique_ptr<ChatFixture> m_fx;
    std::unique_ptr<FakeChatServer> m_chat;
    QSet<QString> m_missed;
    QString m_team;
    QString m_channel;
};

#include "tst_sm_catch_up_roads.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCatchUpRoads)
