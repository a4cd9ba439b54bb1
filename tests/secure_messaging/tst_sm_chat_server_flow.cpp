// The chat engine signed in as "demo" on the kit's stateful fake chat server: it registers, lists the
// chats, opens every chat key, and its chat start-up subscribes every unmuted chat's "-push" channel. A
// start catches up what a chat missed, also when an earlier start's catch-up was cut short; a sign-out
// ends the member's chat work before the next member signs in.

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

/// Where a test cuts the catch-up of a start short.
enum class CatchUpCut { beforeFirstBatch, failedPage, afterBatch1, afterBatch2 };

} // namespace

class TestChatServerFlow : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<ChatFixture>(false);
        m_chat = std::make_unique<FakeChatServer>(m_fx->service, m_fx->service);
        // The fixture's account "a-1" signed in with this token.
        const QString token = ql::test::signIn(u"a-1"_s, "123", u"t"_s).accessToken.value;
        m_chat->addMember({u"demo"_s, {token}, u"1001"_s, u"Demo"_s, u"Member"_s});
        // demo2 also signs in on this engine after demo signed out.
        m_chat->addMember({u"demo2"_s,
                           {u"demo2-token"_s, ql::test::signIn(u"a-2"_s, "123", u"t2"_s).accessToken.value},
                           u"1002"_s,
                           u"Dana"_s,
                           u"Second"_s});
        m_team = m_chat->createChat(u"demo"_s, {u"demo2"_s}, u"Demo team"_s, u"DIRECTORY"_s, true);
        m_incident = m_chat->openIncidentChat(u"1"_s, u"Fire alarm"_s, {u"demo"_s, u"demo2"_s}, {{u"demo2"_s, u"Leaving now"_s}});
        QVERIFY(!m_team.isEmpty());
        QVERIFY(!m_incident.isEmpty());
    }

    void cleanup()
    {
        m_chat.reset();
        m_fx.reset();
    }

    void registersListsAndOpensEveryChatKey()
    {
        const rest::QLRegisterChatDeviceDto device = run(m_fx->facade()->registerDevice(u"dev-demo"_s));
        QCOMPARE(device.contactId, u"1001"_s);
        QCOMPARE(m_chat->devices(u"demo"_s).size(), 1);

        const QList<QLConversation> chats = run(m_fx->facade()->getAllChats());

        QStringList contexts;
        for (const QLConversation& conversation : chats)
            contexts.append(conversation.dto.contextString);
        contexts.sort();
        QStringList expected {m_team, m_incident};
        expected.sort();
        QCOMPARE(contexts, expected);
        for (const QLConversation& conversation : chats) {
            // A record sealed with the key the engine opened opens with the server's chat key.
            const QMap<QString, QString> sealed =
                run(m_fx->cache()->encryptMessage(conversation.dto.channel, QLPubNubMessage::text(u"1001"_s, u"hello"_s)));
            const FakeChatServer::Json payload {{"ciphertext", sealed.value(u"ciphertext"_s).toStdString()},
                                                {"nonce", sealed.value(u"nonce"_s).toStdString()}};
            const auto opened = FakeChatServer::openRecord(payload, m_chat->chat(conversation.dto.contextString)->key);
            QVERIFY2(opened, qPrintable(conversation.dto.contextString));
        }
    }

    // Signed in with secure chat on and a push token: the start-up registers, loads contacts and chats,
    // asks for the unread ids, and the chats' loop names every unmuted chat's "-push" channel.
    void startUpListensToThePushChannels()
    {
        run(m_fx->fx->accounts()->setDeviceId(u"dev-demo"_s));
        run(m_fx->fx->accounts()->setPushToken(u"push-token-demo"_s));
        m_fx->service.on("POST", "/api/v2/organizations/settings",
                         ql::test::Reply::json(200, "{\"organizationId\": 123, \"enableSecureChat\": true}"));

        startChatForSignedInMember(m_fx->container(), true);
        const auto unread = runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        QVERIFY(!unread->failure);
        QByteArray asked;
        for (const auto& request : m_fx->apiRequests()) {
            if (request.path.endsWith(u"/secure-chats/chats/me"_s))
                asked = request.body;
        }
        // The chat list shows its first segment (directory chats): their unread ids are asked for.
        QCOMPARE(asked, "{\"chatContextStrings\":[\"" + m_team.toUtf8() + "\"]}");
        QCOMPARE(m_chat->devices(u"demo"_s).size(), 1);
        QStringList pushChannels;
        for (const auto& chat : m_chat->chats())
            pushChannels.append(chat.channel + u"-push"_s);
        QVERIFY(ChatFixture::waitFor([&] {
            for (const auto& request : m_fx->service.requestsOf(FakePubSubService::Operation::subscribe)) {
                bool all = true;
                for (const QString& channel : pushChannels)
                    all = all && request.path.contains(channel);
                if (all)
                    return true;
            }
            return false;
        }));
        QCOMPARE(m_fx->service.pushChannels(u"push-token-demo"_s).size() >= pushChannels.size(), true);
    }

    // A chat joined after the start-up (from an invitation or a notification) has its "-push" channel
    // registered and polled at once, not only after the next listing: its notifications would be missed.
    void aJoinedChatGetsItsPushChannel()
    {
        run(m_fx->fx->accounts()->setDeviceId(u"dev-demo"_s));
        run(m_fx->fx->accounts()->setPushToken(u"push-token-demo"_s));
        m_fx->service.on("POST", "/api/v2/organizations/settings",
                         ql::test::Reply::json(200, "{\"organizationId\": 123, \"enableSecureChat\": true}"));
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        const QString opened = m_chat->openIncidentChat(u"2"_s, u"Gas leak"_s, {u"demo"_s, u"demo2"_s}, {});
        const QString pushChannel = m_chat->chat(opened)->channel + u"-push"_s;
        QVERIFY(!m_fx->service.pushChannels(u"push-token-demo"_s).contains(pushChannel));
        run(m_fx->facade()->joinChat(u"Gas leak"_s, opened));
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->service.pushChannels(u"push-token-demo"_s).contains(pushChannel); }));
        QVERIFY(ChatFixture::waitFor([&] {
            const auto polls = m_fx->service.requestsOf(FakePubSubService::Operation::subscribe);
            return !polls.isEmpty() && polls.last().path.contains(pushChannel);
        }));
    }

    // Closed after the team chat showed one text, then started again hidden in the tray (no resume)
    // while 30 texts had come in: the start-up's own listing stores the server's newest message time
    // before it subscribes the chats, yet every missed text is fetched and gets its download receipt,
    // beyond the history's first page, without the member opening the chat.
    void aStartCatchesUpEveryMissedText()
    {
        closeWhileTextsComeIn(30);
        const QString channel = m_chat->chat(m_team)->channel;
        m_fx->fx->start();
        m_fx->fx->initialize();
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        QL_TRY_VERIFY2(downloadReceipts(channel).contains(m_missed),
                       qPrintable(QString::number((m_missed - downloadReceipts(channel)).size()) + u" without a receipt"_s));
        // The catch-up's line comes after its last message was handled, later than the receipts.
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": "_s));
        QVERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": 30 messages"_s));
    }

    // Texts of one burst can share a millisecond. The device held the first text of a burst when it
    // closed; the rest of that burst, in the same millisecond and beyond one history page, comes in while
    // it is closed: the next start catches every one of them up, and not the held one again.
    void aBurstInOneMillisecondIsCaughtUpAcrossARestart()
    {
        startChatSubscribed();
        if (QTest::currentTestFailed())
            return;
        const QString channel = m_chat->chat(m_team)->channel;
        // From here on the service's clock stands still at the start of a millisecond a second ahead: every
        // text gets the next timetoken of that one millisecond.
        const qint64 now = (QDateTime::currentMSecsSinceEpoch() + 1'000) * 10'000;
        m_fx->service.setNow([now] { return now; });
        const QString seen = m_chat->postText(m_team, u"demo2"_s, u"seen"_s);
        QL_TRY_VERIFY(downloadReceipts(channel).contains(seen));
        QL_TRY_VERIFY(m_fx->cache()->getReceiptFromMemory(seen, u"1001"_s)
                      && m_fx->cache()->getReceiptFromMemory(seen, u"1001"_s)->downloadedAt);

        m_fx->pubSub()->unsubscribeAll();
        m_fx->fx->log->clear();
        QSet<QString> missed;
        for (int i = 1; i <= 25; ++i)
            missed.insert(m_chat->postText(m_team, u"demo2"_s, u"missed "_s + QString::number(i)));
        m_fx->fx->start();
        m_fx->fx->initialize();
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        QL_TRY_VERIFY2(downloadReceipts(channel).contains(missed),
                       qPrintable(QString::number((missed - downloadReceipts(channel)).size()) + u" without a receipt"_s));
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": "_s));
        QVERIFY2(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": 25 messages"_s),
                 qPrintable(m_fx->fx->log->all()));
    }

    // At a start the history's first page shows the newest texts while the catch-up is still paging:
    // the catch-up then hands on only the others, so no text reaches the conversation twice and the
    // log gets no line for each of them.
    void aStartShowsTheFirstPageOnceAndCatchesUpTheRest()
    {
        ql::test::ChatTexts texts;
        const QString channel = m_chat->chat(m_team)->channel;
        closeWhileTextsComeIn(30);
        if (QTest::currentTestFailed())
            return;
        // The catch-up's pages wait until the first page (of 15) is shown.
        m_fx->service.holdHistory(QLPubNubService::kResumePageSize);
        restart();
        QL_TRY_COMPARE(shownTexts(channel).size(), 15);
        QL_TRY_VERIFY(m_fx->service.heldHistory() > 0);
        m_fx->service.releaseHistory();

        QL_TRY_VERIFY2(downloadReceipts(channel).contains(m_missed),
                       qPrintable(QString::number((m_missed - downloadReceipts(channel)).size()) + u" without a receipt"_s));
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": "_s));
        QVERIFY2(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": 30 messages"_s),
                 qPrintable(m_fx->fx->log->all()));
        QVERIFY2(!m_fx->fx->log->contains(u"already recieved"_s), qPrintable(m_fx->fx->log->all()));
        QVERIFY2(!m_fx->fx->log->contains(u"already received"_s), qPrintable(m_fx->fx->log->all()));
        QVERIFY2(m_fx->fx->log->contains(u"15 held already"_s), qPrintable(m_fx->fx->log->all()));
        const QStringList shown = shownTexts(channel);
        // Each missed text once ("seen", held before, comes with an older page).
        QCOMPARE(shown.size(), m_missed.size());
        QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()), m_missed);
    }

    // Each text a catch-up hands on changed the conversation and both unread sets, each change copying all
    // they held, so a long absence cost the square of what was missed. Texts of one batch now change each
    // state once: far fewer changes than texts, and the conversation still holds every text, newest first.
    void aCatchUpChangesTheChatStatesOncePerBatch()
    {
        constexpr int kMissed = 250;
        ql::test::ChatTexts texts;
        const QString channel = m_chat->chat(m_team)->channel;
        closeWhileTextsComeIn(kMissed);
        if (QTest::currentTestFailed())
            return;
        m_fx->fx->start();
        m_fx->fx->initialize();
        startChatForSignedInMember(m_fx->container(), true);
        // Listened to from the start on, before the chats are listed and caught up.
        int conversationChanges = 0;
        int chatUnreadChanges = 0;
        int allUnreadChanges = 0;
        const auto conversation = m_fx->container().listen(QLSecureMessagingContentStateFamily(channel),
                                                           [&](const auto&, const auto&) { ++conversationChanges; });
        const auto chatUnread =
            m_fx->container().listen(QLUnreadMessageStateFamily(m_team), [&](const auto&, const auto&) { ++chatUnreadChanges; });
        const auto allUnread =
            m_fx->container().listen(qLAllUnreadMessageStateProvider, [&](const auto&, const auto&) { ++allUnreadChanges; });
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        QL_TRY_VERIFY2(downloadReceipts(channel).contains(m_missed),
                       qPrintable(QString::number((m_missed - downloadReceipts(channel)).size()) + u" without a receipt"_s));
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": "_s));
        QL_TRY_VERIFY(m_fx->container().read(QLUnreadMessageStateFamily(m_team)).valueOrNull()
                      && m_fx->container().read(QLUnreadMessageStateFamily(m_team)).valueOrNull()->contains(m_missed));
        QVERIFY(m_fx->container().read(qLAllUnreadMessageStateProvider).valueOrNull()->contains(m_missed));

        const QList<ChatViewMessage> shown = m_fx->container().read(QLSecureMessagingContentStateFamily(channel));
        QSet<QString> shownIds;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            shownIds.insert(shown[i].id);
            if (i > 0)
                QVERIFY2(shown[i - 1].createdAt >= shown[i].createdAt, qPrintable(u"out of order at "_s + QString::number(i)));
        }
        QVERIFY(shownIds.contains(m_missed));
        QVERIFY2(conversationChanges < kMissed / 10, qPrintable(QString::number(conversationChanges)));
        QVERIFY2(chatUnreadChanges < kMissed / 10, qPrintable(QString::number(chatUnreadChanges)));
        QVERIFY2(allUnreadChanges < kMissed / 10, qPrintable(QString::number(allUnreadChanges)));
    }

    // A start whose catch-up was cut short (the program ended after the history's first page, a history
    // page failed, the program ended while a later batch's download receipt was on its way): the next
    // start takes the catch-up up where it stopped. Every missed text is stored and gets one download
    // receipt from the member, over both starts; the second start shows each text once.
    void aCatchUpCutShortIsTakenUpAgain_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("ended after the first page, before the first batch") << int(CatchUpCut::beforeFirstBatch);
        QTest::newRow("a history page failed") << int(CatchUpCut::failedPage);
        QTest::newRow("ended after batch 1") << int(CatchUpCut::afterBatch1);
        QTest::newRow("ended after batch 2") << int(CatchUpCut::afterBatch2);
    }

    void aCatchUpCutShortIsTakenUpAgain()
    {
        QFETCH(int, cut);
        constexpr int kMissed = 250;
        ql::test::ChatTexts texts;
        const QString channel = m_chat->chat(m_team)->channel;
        closeWhileTextsComeIn(kMissed);
        if (QTest::currentTestFailed())
            return;

        switch (CatchUpCut(cut)) {
        case CatchUpCut::beforeFirstBatch:
        case CatchUpCut::failedPage:
            // The catch-up's pages wait; the history's first page (the newest 15) is stored and shown.
            m_fx->service.holdHistory(QLPubNubService::kResumePageSize);
            restart();
            QL_TRY_COMPARE(shownTexts(channel).size(), 15);
            QL_TRY_VERIFY(m_fx->service.heldHistory() > 0);
            {
                // Its download receipts went out and the program kept them (one under way when the program
                // ends may count twice).
                const QStringList firstPage = shownTexts(channel);
                QL_TRY_VERIFY(std::all_of(firstPage.cbegin(), firstPage.cend(), [&](const QString& id) {
                    const auto kept = m_fx->cache()->getReceiptFromMemory(id, u"1001"_s);
                    return kept && kept->downloadedAt;
                }));
            }
            if (CatchUpCut(cut) == CatchUpCut::failedPage) {
                m_fx->service.releaseHistory(500);
                QL_TRY_VERIFY(m_fx->fx->log->contains(u"subscribeChatChannel error"_s));
            }
            break;
        case CatchUpCut::afterBatch1:
        case CatchUpCut::afterBatch2: {
            // The first page's receipt and those of the first batches go out; the next one never comes back.
            const int batches = CatchUpCut(cut) == CatchUpCut::afterBatch1 ? 1 : 2;
            m_fx->service.holdPublishes(channel + u"-utility"_s, 1 + batches);
            restart();
            QL_TRY_VERIFY(m_fx->service.heldPublishes() > 0);
            break;
        }
        }
        QVERIFY(!m_fx->fx->log->contains(u"Caught up on channel "_s + channel));
        const QHash<QString, int> before = downloadReceiptCounts(channel);

        // The program ends; what it left held goes nowhere, and it starts again.
        m_fx->fx->start();
        m_fx->service.releaseHistory();
        m_fx->service.stopHoldingPublishes();
        m_fx->fx->initialize();
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        QL_TRY_VERIFY2(downloadReceipts(channel).contains(m_missed),
                       qPrintable(QString::number((m_missed - downloadReceipts(channel)).size()) + u" without a receipt"_s));
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": "_s));
        const QHash<QString, int> counts = downloadReceiptCounts(channel);
        for (const QString& id : std::as_const(m_missed))
            QVERIFY2(counts.value(id) == 1,
                     qPrintable(id + u": "_s + QString::number(counts.value(id)) + u" download receipts, "_s
                                + QString::number(before.value(id)) + u" before the second start"_s));
        const QStringList shown = shownTexts(channel);
        QCOMPARE(shown.size(), QSet<QString>(shown.cbegin(), shown.cend()).size());
        const auto cache = m_fx->cache();
        for (const QString& id : std::as_const(m_missed))
            QVERIFY2(cache->database()->get(QLSecureMessagingCache::messagesStoreName(), id), qPrintable(id + u" not stored"_s));
        QL_TRY_VERIFY(cache->catchUpPoint(channel) && cache->catchUpPoint(channel)->inStep);
    }

    // Texts of one millisecond, some brought by the history's first page and the rest by the catch-up,
    // show in the service's order.
    void textsOfOneMillisecondShowInTheServicesOrder()
    {
        ql::test::ChatTexts texts;
        startChatSubscribed();
        if (QTest::currentTestFailed())
            return;
        const QString channel = m_chat->chat(m_team)->channel;
        const qint64 now = (QDateTime::currentMSecsSinceEpoch() + 1'000) * 10'000;
        m_fx->service.setNow([now] { return now; });
        const QString seen = m_chat->postText(m_team, u"demo2"_s, u"seen"_s);
        QL_TRY_VERIFY(downloadReceipts(channel).contains(seen));
        QL_TRY_VERIFY(m_fx->cache()->getReceiptFromMemory(seen, u"1001"_s)
                      && m_fx->cache()->getReceiptFromMemory(seen, u"1001"_s)->downloadedAt);
        m_fx->pubSub()->unsubscribeAll();
        m_fx->fx->log->clear();
        QStringList newestFirst;
        for (int i = 1; i <= 25; ++i)
            newestFirst.prepend(m_chat->postText(m_team, u"demo2"_s, u"missed "_s + QString::number(i)));

        // The history's first page (the newest 15) is shown before the catch-up hands on the older ones.
        m_fx->service.holdHistory(QLPubNubService::kResumePageSize);
        restart();
        QL_TRY_COMPARE(shownTexts(channel).size(), 15);
        QL_TRY_VERIFY(m_fx->service.heldHistory() > 0);
        m_fx->service.releaseHistory();

        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel + u": "_s));
        QL_TRY_COMPARE(shownTexts(channel), newestFirst);
    }

    // Another member's junk (a box that does not open, an unknown type, a record without id, a text
    // without content, a plain payload) costs only itself, live and at a start: each is refused with a
    // warning of its own kind, none is an error or a plain warning (which the crash reports keep).
    void malformedRecordsAreRefusedNotReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("live");
        QTest::newRow("unknown type, live") << u"unknown type"_s << true;
        QTest::newRow("no id, live") << u"no id"_s << true;
        QTest::newRow("text without content, live") << u"no content"_s << true;
        QTest::newRow("plain payload, live") << u"plain"_s << true;
        QTest::newRow("box that does not open, at a start") << u"bad box"_s << false;
        QTest::newRow("unknown type, at a start") << u"unknown type"_s << false;
        QTest::newRow("no id, at a start") << u"no id"_s << false;
        QTest::newRow("plain payload, at a start") << u"plain"_s << false;
    }

    void malformedRecordsAreRefusedNotReported()
    {
        QFETCH(QString, kind);
        QFETCH(bool, live);
        ql::test::ChatTexts texts;
        const QString channel = m_chat->chat(m_team)->channel;
        startChatSubscribed();
        if (QTest::currentTestFailed())
            return;
        if (!live)
            m_fx->pubSub()->unsubscribeAll();
        const int refusedBefore = int(m_fx->fx->log->refusedLines().size());
        const QByteArray key = m_chat->chat(m_team)->key;
        FakeChatServer::Json record {{"id", "junk-1"}, {"contactId", 1002}, {"type", "TEXT"}, {"content", "junk"}};
        if (kind == u"unknown type")
            record["type"] = "SHOUT";
        if (kind == u"no id")
            record.erase("id");
        if (kind == u"no content")
            record.erase("content");
        FakeChatServer::Json payload = FakeChatServer::sealRecord(record, key);
        if (kind == u"bad box")
            payload = FakeChatServer::sealRecord(record, ql::test::newChatKey());
        if (kind == u"plain")
            payload = record;
        m_fx->service.publish(channel, payload, u"1002"_s);
        // A good text after it: its receipt says the junk before it was dealt with.
        const QString after = m_chat->postText(m_team, u"demo2"_s, u"after the junk"_s);
        if (!live)
            restart();

        QL_TRY_VERIFY(downloadReceipts(channel).contains(after));
        QL_TRY_VERIFY(m_fx->fx->log->refusedLines().size() > refusedBefore);
        QVERIFY2(m_fx->fx->log->linesAt(ql::LogLevel::Error).isEmpty(),
                 qPrintable(m_fx->fx->log->linesAt(ql::LogLevel::Error).join(u'\n')));
        // Every warning is a refused one.
        QCOMPARE(m_fx->fx->log->linesAt(ql::LogLevel::Warning), m_fx->fx->log->refusedLines());
        if (kind != u"plain")
            QVERIFY(!shownTexts(channel).contains(u"junk-1"_s));
    }

    // The member signs out while a start's catch-up is paging, and demo2 signs in on the same program:
    // from the sign-out on no request carries demo's keys, demo's catch-up ends quietly and stores
    // nothing, and demo2 sends download receipts only for what demo2's own session showed.
    void aSignOutEndsTheCatchUpBeforeTheNextMemberSignsIn()
    {
        constexpr int kMissed = 250;
        ql::test::ChatTexts texts;
        const QString channel = m_chat->chat(m_team)->channel;
        closeWhileTextsComeIn(kMissed);
        if (QTest::currentTestFailed())
            return;
        m_fx->service.holdHistory(QLPubNubService::kResumePageSize);
        restart();
        QL_TRY_COMPARE(shownTexts(channel).size(), 15);
        QL_TRY_VERIFY(m_fx->service.heldHistory() > 0);
        // The first page's receipts have arrived: what comes after the sign-out was sent after it.
        const QStringList demoShown = shownTexts(channel);
        QL_TRY_VERIFY(downloadReceipts(channel).contains(QSet<QString>(demoShown.cbegin(), demoShown.cend())));
        const QString demoKey = m_fx->cache()->device()->pubNub->authKey;
        QVERIFY(!demoKey.isEmpty());
        m_fx->service.on("DELETE", "/api/v2/authorizations/logout",
                         ql::test::Reply::json(200, "{\"individualAccountId\": \"a-1\"}"));

        // Both long polls (the organisation channel's and the chats') wait at the service: no request of
        // demo's is on its way, so what arrives after this was sent after the sign-out.
        QL_TRY_VERIFY(m_fx->service.heldPolls() >= 2);
        const qsizetype signOutAt = m_fx->service.requests().size();
        run(m_fx->facade()->logout(std::nullopt));
        // The catch-up's pages come back only now; the ended catch-up stops quietly, storing nothing.
        m_fx->service.releaseHistory();
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"subscribeChatChannel of "_s + channel + u" ended with its chat session"_s));
        QVERIFY(m_fx->cache()->storedMessageIds(QStringList(m_missed.cbegin(), m_missed.cend())).isEmpty());
        QVERIFY(!m_fx->fx->log->contains(u"Caught up on channel "_s + channel));

        // demo2 signs in on the same program and starts chatting.
        m_fx->fx->signIn(u"a-2"_s, "123", rest::QLRegion::us, u"t2"_s);
        run(m_fx->fx->accounts()->setDeviceId(u"dev-demo2"_s));
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
        // demo2's own catch-up of the chat.
        QL_TRY_VERIFY(m_fx->fx->log->contains(u"Caught up on channel "_s + channel));
        const QStringList demo2Shown = shownTexts(channel);
        QL_TRY_VERIFY(downloadReceipts(channel, u"1002"_s).contains(QSet<QString>(demo2Shown.cbegin(), demo2Shown.cend())));
        // demo2's subscription is live: anything still running of demo's session had its turn.
        QL_TRY_VERIFY(m_fx->service.heldPolls() > 0);

        const QByteArray demoToken = "token " + ql::test::signIn(u"a-1"_s, "123", u"t"_s).accessToken.value.toUtf8();
        for (qsizetype i = signOutAt; i < m_fx->service.requests().size(); ++i) {
            const auto& request = m_fx->service.requests().at(i);
            const bool logout = request.method == "DELETE" && request.path.endsWith(u"/authorizations/logout"_s);
            QVERIFY2(FakePubSubService::queryValue(request, u"auth"_s) != demoKey && !request.rawTarget.contains(demoKey.toUtf8())
                         && (logout || request.header("Authorization") != demoToken),
                     qPrintable(u"after the sign-out: "_s + QString::fromLatin1(request.method) + u' ' + request.path));
        }
        const QSet<QString> demo2Receipts = downloadReceipts(channel, u"1002"_s);
        QVERIFY2((demo2Receipts & m_missed) == (QSet<QString>(demo2Shown.cbegin(), demo2Shown.cend()) & m_missed),
                 qPrintable(QString::number((demo2Receipts & m_missed).size()) + u" receipts by demo2"_s));
        QVERIFY(!m_fx->fx->log->contains(u"subscribeChatChannel error"_s));
    }

private:
    /// The signed-in member's chat engine started, its long poll held on the team chat.
    void startChatSubscribed()
    {
        run(m_fx->fx->accounts()->setDeviceId(u"dev-demo"_s));
        m_fx->service.on(
            "POST", "/api/v2/organizations/settings",
            ql::test::Reply::json(200, "{\"organizationId\": 123, \"organizationName\": \"Demo\", \"enableSecureChat\": true}"));
        const QString channel = m_chat->chat(m_team)->channel;
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
        QL_TRY_VERIFY(m_fx->service.heldPolls() > 0
                      && !m_fx->service.requestsOf(FakePubSubService::Operation::subscribe).isEmpty()
                      && m_fx->service.requestsOf(FakePubSubService::Operation::subscribe).last().path.contains(channel));
    }

    /// The member's chat engine started (receipts of a first text came), then closed while demo2 posted
    /// `count` texts to the team chat (their ids in `m_missed`).
    void closeWhileTextsComeIn(int count)
    {
        startChatSubscribed();
        if (QTest::currentTestFailed())
            return;
        const QString channel = m_chat->chat(m_team)->channel;
        const QString seen = m_chat->postText(m_team, u"demo2"_s, u"seen"_s);
        QVERIFY(ChatFixture::waitFor([&] { return downloadReceipts(channel).contains(seen); }));
        // Kept by the engine (a program ended while the answer was on its way would send it again).
        QL_TRY_VERIFY(m_fx->cache()->getReceiptFromMemory(seen, u"1001"_s)
                      && m_fx->cache()->getReceiptFromMemory(seen, u"1001"_s)->downloadedAt);
        m_fx->pubSub()->unsubscribeAll();
        // The first run's lines (its own catch-up of the chat) are not the next start's.
        m_fx->fx->log->clear();
        m_missed.clear();
        for (int i = 1; i <= count; ++i)
            m_missed.insert(m_chat->postText(m_team, u"demo2"_s, u"missed "_s + QString::number(i)));
    }

    void restart()
    {
        m_fx->fx->start();
        m_fx->fx->initialize();
        startChatForSignedInMember(m_fx->container(), true);
        runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
    }

    /// The ids of the download receipts a member (by default demo, contact 1001) published on a chat.
    QSet<QString> downloadReceipts(const QString& channel, const QString& contactId = QStringLiteral("1001")) const
    {
        const QHash<QString, int> counts = downloadReceiptCounts(channel, contactId);
        return QSet<QString>(counts.keyBegin(), counts.keyEnd());
    }

    /// How many download receipts a member published on a chat for each message id.
    QHash<QString, int> downloadReceiptCounts(const QString& channel, const QString& contactId = QStringLiteral("1001")) const
    {
        QHash<QString, int> counts;
        for (const auto& receipt : m_fx->service.messages(channel + u"-utility"_s)) {
            if (receipt.publisher != contactId || receipt.payload.value("type", std::string()) != "DOWNLOAD_RECEIPT")
                continue;
            for (const auto& id : receipt.payload.value("messageIds", json::Json::array()))
                ++counts[QString::fromStdString(id.get<std::string>())];
        }
        return counts;
    }

    /// The ids of the texts the chat's conversation shows, as it lists them (newest first).
    QStringList shownTexts(const QString& channel) const
    {
        QStringList ids;
        for (const ChatViewMessage& message : m_fx->container().read(QLSecureMessagingContentStateFamily(channel))) {
            if (message.kind == ChatViewMessageKind::text)
                ids.append(message.id);
        }
        return ids;
    }

    std::unique_ptr<ChatFixture> m_fx;
    QSet<QString> m_missed;
    std::unique_ptr<FakeChatServer> m_chat;
    QString m_team;
    QString m_incident;
};

#include "tst_sm_chat_server_flow.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChatServerFlow)
