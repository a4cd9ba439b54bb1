// The chat state notifiers against one loopback server: the chat list's segments, additions and order,
// the chat start-up (offline and online, in its order), connectivity changes, the directory's exclusions,
// the start-up for a signed-in member with chat on, and the facade's lifecycle reactions.

#include "chat_fixture.h"
#include "kernel/errors.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::ProviderContainer;
using ql::test::ChatFixture;
using ql::test::RecordedRequest;
using ql::test::Reply;
using ql::test::run;
using ql::test::runToEnd;

namespace {

// Keeps the order of the conversations it is given, so a comparison against its result checks the
// order as well as which chats are present.
QStringList contextsOf(const QList<QLConversation>& conversations)
{
    QStringList contexts;
    for (const QLConversation& conversation : conversations)
        contexts.append(conversation.dto.contextString);
    return contexts;
}

// Maps each test channel to its chat type: two directory chats, two incidents and one call of each
// kind. A QMap iterates in key order, so it cannot supply the order of the server page; mixedPage
// spells that order out.
QMap<QString, QString> kTypes {{u"d1"_s, u"DIRECTORY"_s},  {u"i1"_s, u"INCIDENT"_s},  {u"v1"_s, u"VIDEO_CALL"_s},
                               {u"a1"_s, u"AUDIO_CALL"_s}, {u"d2"_s, u"DIRECTORY"_s}, {u"i2"_s, u"INCIDENT"_s}};

// One full page of six chats with the types interleaved: d1, i1, v1, a1, d2, i2. The interleaving
// matters: a filter that grouped its result by segment would give d1, d2, i1, i2 for chats and
// incidents, while one that keeps the list order gives d1, i1, d2, i2. The totals announce a
// single page and have to agree with the number of entries.
QByteArray mixedPage(ChatFixture& fx)
{
    json::Json content = json::Json::array();
    for (const QString& channel : {u"d1"_s, u"i1"_s, u"v1"_s, u"a1"_s, u"d2"_s, u"i2"_s})
        content.push_back(fx.chatEntry(channel, kTypes.value(channel)));
    return json::dump(
        json::Json {{"content", content}, {"pageNumber", 0}, {"pageSize", 50}, {"totalElements", 6}, {"totalPages", 1}});
}

// The server's answer to a device registration. Its device id has to stay the same as the one
// startUpOnline stores on the account and puts into the request path.
QByteArray chatDevice()
{
    return ql::test::sq("{'contactId': '456', 'authKey': 'device-auth', 'deviceId': 'dev-9', 'description': 'macos-dev-9', "
                        "'pubNub': {'authKey': 'auth-key-0001', 'channel': 'org-123', 'publishKey': 'pk-1', "
                        "'subscribeKey': 'sk-1', 'devKeySet': {'publishKey': 'pk-dev-1', 'subscribeKey': 'sk-dev-1'}}}");
}

// A contacts answer with nobody in it and a total page count of 1. startUpOnline compares its
// requests as an exact list with one contacts request, so a further page here would change that
// list.
QByteArray emptyContacts()
{
    return ql::test::sq("{'active': [], 'inactive': [], 'pageSize': 500, 'totalPageCount': 1, 'pageNo': 1, "
                        "'resultTimestamp': '2026-12-15T10:00:00Z'}");
}

// The first name is "N" followed by the id, so the search for "n" in directoryExclusion matches
// every contact made here, and whatever is left out there is left out for another reason than its
// name.
rest::QLContact contact(const QString& id, bool active = true)
{
    rest::QLContact made;
    made.dto.id = id;
    made.dto.firstName = u"N"_s + id;
    made.dto.lastName = u"L"_s;
    made.organizationId = u"123"_s;
    made.isActive = active;
    return made;
}

// Counts by exact path and ignores the method, so a GET and a POST to the same path would both be
// counted.
int requestsTo(const QList<RecordedRequest>& requests, const QString& path)
{
    int count = 0;
    for (const RecordedRequest& request : requests)
        count += request.path == path ? 1 : 0;
    return count;
}

// Sets nothing but the creation time, in milliseconds since the epoch, which is the part of a
// message the last-message time is taken from.
QLMessage messageAt(qint64 createdAt)
{
    QLMessage message;
    message.createdAt = createdAt;
    return message;
}

} // namespace

// Each test that needs the chat engine builds its own fixture in m_fx, either directly or through
// loadedChatList. Stubs and reported connectivity have to be in place before the first use of a
// notifier, because that use starts its loading.
class TestChatState : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and after every data row, so no provider, cache
    // or stubbed reply carries over to the next row. Resetting an empty pointer is harmless, as
    // after the test that uses no fixture.
    void cleanup() { m_fx.reset(); }

    void segmentFilters_data()
    {
        QTest::addColumn<QList<int>>("segments");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("chats") << QList<int> {int(ChatSegments::chats)} << QStringList {u"ctx-d1"_s, u"ctx-d2"_s};
        QTest::newRow("incidents") << QList<int> {int(ChatSegments::incidents)} << QStringList {u"ctx-i1"_s, u"ctx-i2"_s};
        // The segments are given with incidents first, yet the expected result starts with a
        // directory chat: the order of the set has no influence on the order of the list.
        QTest::newRow("chats and incidents, list order") << QList<int> {int(ChatSegments::incidents), int(ChatSegments::chats)}
                                                         << QStringList {u"ctx-d1"_s, u"ctx-i1"_s, u"ctx-d2"_s, u"ctx-i2"_s};
        QTest::newRow("calls") << QList<int> {int(ChatSegments::calls)} << QStringList {u"ctx-v1"_s, u"ctx-a1"_s};
        // An empty set shows nothing; it does not mean "no filter".
        QTest::newRow("none") << QList<int> {} << QStringList {};
    }

    // Checks that filterFor both returns the filtered chats and publishes them as the new state,
    // while the unfiltered list keeps all six chats whatever the segments are.
    void segmentFilters()
    {
        QFETCH(QList<int>, segments);
        QFETCH(QStringList, expected);
        const auto list = loadedChatList();
        QCOMPARE(contextsOf(*list->state().valueOrNull()), (QStringList {u"ctx-d1"_s, u"ctx-d2"_s})); // {chats} at start

        ChatSegmentSet set;
        for (int segment : segments)
            set.insert(ChatSegments(segment));
        QCOMPARE(contextsOf(list->filterFor(set)), expected);
        QCOMPARE(contextsOf(*list->state().valueOrNull()), expected);
        QCOMPARE(list->unfiltered().size(), 6);
    }

    // A chat counts as a duplicate if either its channel or its context string is already listed.
    // Each rejected row repeats just one of the two, so each check has to work without the other.
    void addChat_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("contextString");
        QTest::addColumn<bool>("added");
        QTest::newRow("new chat") << u"d9"_s << u"ctx-d9"_s << true;
        QTest::newRow("same channel") << u"d1"_s << u"ctx-other"_s << false;
        QTest::newRow("same context string") << u"other"_s << u"ctx-d2"_s << false;
    }

    void addChat()
    {
        QFETCH(QString, channel);
        QFETCH(QString, contextString);
        QFETCH(bool, added);
        const auto list = loadedChatList();
        QLConversation conversation;
        conversation.dto.channel = channel;
        conversation.dto.contextString = contextString;
        // The list starts with the {chats} filter, which lets directory chats through. With an
        // incident or call type the new chat would be missing from the filtered state checked
        // below.
        conversation.dto.chatType = rest::QLChatType::directory;

        list->addChat(conversation);

        QCOMPARE(list->unfiltered().size(), added ? 7 : 6);
        // An added chat goes to the front, so ctx-d9 comes first. After a rejected one ctx-d1 is
        // still first, which differs from both ctx-other and ctx-d2, so the comparison is false as
        // expected.
        QCOMPARE(contextsOf(*list->state().valueOrNull()).first() == contextString, added);
    }

    // Newest last message first; a chat without a time goes last; an older message keeps the time.
    void reorderByLastMessage()
    {
        const auto list = loadedChatList();
        ProviderContainer& container = m_fx->container();
        // The family is keyed by channel, not by context string. d2 now has the time 2000 and d1
        // has none, so d2 moves ahead although the server listed it second.
        container.notifier(QLChatLastMessageTimestampStateFamily(u"d2"_s))->updateLastTimestamp(messageAt(2'000));
        QCOMPARE(contextsOf(*list->state().valueOrNull()), (QStringList {u"ctx-d2"_s, u"ctx-d1"_s}));
        QCOMPARE(list->unfiltered().first().dto.contextString, u"ctx-d1"_s); // the unfiltered order stays

        // 3000 is newer than d2's 2000, so d1 takes the lead again. The list follows each change
        // of a time without being reloaded.
        container.notifier(QLChatLastMessageTimestampStateFamily(u"d1"_s))->updateLastTimestamp(messageAt(3'000));
        QCOMPARE(contextsOf(*list->state().valueOrNull()), (QStringList {u"ctx-d1"_s, u"ctx-d2"_s}));

        // 1000 is older than the stored 2000 and is dropped. The time only moves forward, so
        // messages that arrive out of order cannot push a chat down.
        container.notifier(QLChatLastMessageTimestampStateFamily(u"d2"_s))->updateLastTimestamp(messageAt(1'000));
        QCOMPARE(container.read(QLChatLastMessageTimestampStateFamily(u"d2"_s))->toMSecsSinceEpoch(), 2'000);
        // A message that carries no creation time must not clear or lower the stored one either.
        container.notifier(QLChatLastMessageTimestampStateFamily(u"d2"_s))->updateLastTimestamp(QLMessage {});
        QCOMPARE(container.read(QLChatLastMessageTimestampStateFamily(u"d2"_s))->toMSecsSinceEpoch(), 2'000);
    }

    void chatListOfflineWithNothingShownFails()
    {
        m_fx = std::make_unique<ChatFixture>();
        // Reported before the notifier is first used, so its very first build already finds the
        // device offline.
        m_fx->connectivity->report({u"none"_s});
        const auto outcome = runToEnd(m_fx->container().notifier(qLChatListContentStateProvider)->future());
        QVERIFY(outcome->failure);
        QVERIFY(ql::test::failureAs<rest::NotConnectedException>(*outcome));
        // The failure comes from the connectivity check alone: no request is attempted.
        QVERIFY(m_fx->apiRequests().isEmpty());
        QCOMPARE(m_fx->fx->log->linesAt(ql::LogLevel::Error)
                     .filter(u"Error building state, state is null. isConnected: false"_s)
                     .size(),
                 1);
    }

    // Three is the number of attempts, not of retries after the first. The "retrying" line is
    // logged after the first and second failure but not after the last, hence three requests and
    // two lines.
    void chatListRetriesThreeTimes()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->fx->clock.setAutoAdvance(true);
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(500, "{}"));
        const auto outcome = runToEnd(m_fx->container().notifier(qLChatListContentStateProvider)->future());
        QVERIFY(outcome->failure);
        QCOMPARE(m_fx->apiRequests().size(), 3);
        QCOMPARE(m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"Error getting all chats, retrying.. "_s).size(), 2);
        // The failure reaches those who watch the state as well as those who wait for the future.
        QVERIFY(m_fx->container().read(qLChatListContentStateProvider).hasError());
    }

    // Offline, the future and the state differ on purpose of this check: whoever awaits the
    // start-up gets an empty set and no failure, while whoever reads the state finds an error.
    // Code that needs to know whether the unread messages were loaded has to look at the state.
    void startUpOffline()
    {
        m_fx = std::make_unique<ChatFixture>(false);
        m_fx->connectivity->report({u"none"_s});
        const auto outcome = runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
        QVERIFY(!outcome->failure);
        QVERIFY(outcome->value->isEmpty());
        QVERIFY(m_fx->container().read(qLAllUnreadMessageStateProvider).hasError());
        QCOMPARE(
            m_fx->fx->log->linesAt(ql::LogLevel::Warning).filter(u"Cannot load unread messages due to lack of internet"_s).size(),
            1);
        // Being offline stops the whole sequence, including the device registration that would
        // otherwise come first.
        QVERIFY(m_fx->apiRequests().isEmpty());
    }

    // Device registration (no record, the account has a device id), contacts, chats, then the unread state.
    void startUpOnline()
    {
        m_fx = std::make_unique<ChatFixture>(false);
        // The device id has to be stored before the start-up runs, since it becomes the last part
        // of the registration path stubbed on the next line.
        run(m_fx->fx->accounts()->setDeviceId(u"dev-9"_s));
        m_fx->service.on("PUT", "/api/v2/secure-chats/devices/dev-9", Reply::json(200, chatDevice()));
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, emptyContacts()));
        // The chats are listed as b, then a, which is not alphabetical, so the unread request's
        // body can show that it keeps the list's order.
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"b"_s, u"a"_s}, 1)));
        // Unread ids come grouped by context string. The all-unread state is the union of the
        // groups, here m1, m2 and m3, while a single chat's badge holds only its own group.
        m_fx->service.on("POST", "/api/v2/secure-chats/chats/me",
                         Reply::json(200, ql::test::sq("[{'contextString': 'ctx-b', 'unread': ['m1', 'm2']}, "
                                                       "{'contextString': 'ctx-a', 'unread': ['m3']}]")));
        m_fx->service.on("POST", "/api/v2/organizations/settings", Reply::json(200, ql::test::sq("{'organizationId': 123}")));

        const auto outcome = runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());

        QVERIFY(!outcome->failure);
        QCOMPARE(*outcome->value, (QSet<QString> {u"m1"_s, u"m2"_s, u"m3"_s}));
        // The organisation switches are fetched too, not waited for.
        QStringList order;
        QByteArray unreadBody;
        for (const RecordedRequest& request : m_fx->apiRequests()) {
            const QString line = QString::fromLatin1(request.method) + u' ' + request.path;
            // This request runs alongside the others, so its place among them is not fixed. It is
            // left out of the ordered list and counted separately below.
            if (line == u"POST /api/v2/organizations/settings"_s)
                continue;
            order.append(line);
            if (request.path.endsWith(u"/chats/me"_s))
                unreadBody = request.body;
        }
        QCOMPARE(order, (QStringList {u"PUT /api/v2/secure-chats/devices/dev-9"_s, u"GET /api/v2/secure-chats/contacts"_s,
                                      u"GET /api/v2/secure-chats/chats"_s, u"POST /api/v2/secure-chats/chats/me"_s}));
        QCOMPARE(requestsTo(m_fx->apiRequests(), u"/api/v2/organizations/settings"_s), 1);
        // Compared byte for byte: the context strings of both chats go out in one request, in the
        // order of the chat list.
        QCOMPARE(unreadBody, "{\"chatContextStrings\":[\"ctx-b\",\"ctx-a\"]}"_ba);
        // One chat's badge.
        const auto badge = runToEnd(m_fx->container().notifier(QLUnreadMessageStateFamily(u"ctx-b"_s))->build());
        // The badge family is keyed by context string, so ctx-b yields m1 and m2 without ctx-a's
        // m3.
        QCOMPARE(*badge->value, (QSet<QString> {u"m1"_s, u"m2"_s}));
        // Marking read: unknown ids change nothing but still publish.
        const auto all = m_fx->container().notifier(qLAllUnreadMessageStateProvider);
        // m1 belongs to ctx-b and is removed; zz is unknown and ignored. m2 and m3 remain.
        all->removeUnreadFromChannel(u"ctx-b"_s, {u"m1"_s, u"zz"_s});
        QCOMPARE(*all->state().valueOrNull(), (QSet<QString> {u"m2"_s, u"m3"_s}));
        // m2 is a known id but is passed under a context string that no chat has, which is logged
        // once instead of raising a failure.
        all->removeUnreadFromChannel(u"ctx-unknown"_s, {u"m2"_s});
        QCOMPARE(m_fx->fx->log->lines().filter(u"Could not find chat by context string: ctx-unknown"_s).size(), 1);
        // A message the member already downloaded: not counted by the all-unread state, counted by the badge.
        run(m_fx->cache()->upsertReceipt(rest::QLMessageReceiptDto {u"m9"_s, u"456"_s, ql::json::Number(5), std::nullopt}));
        // setNewEnvelope takes the chat's channel, "b", whereas removeUnreadFromChannel and the
        // badge take its context string, "ctx-b". Mixing them up would address no chat. m9 has a
        // receipt in the cache and is skipped; m10 has none and is counted.
        run(all->setNewEnvelope(u"b"_s, u"m9"_s));
        QVERIFY(!all->state().valueOrNull()->contains(u"m9"_s));
        run(all->setNewEnvelope(u"b"_s, u"m10"_s));
        QVERIFY(all->state().valueOrNull()->contains(u"m10"_s));
        const auto chatBadge = m_fx->container().notifier(QLUnreadMessageStateFamily(u"ctx-b"_s));
        // addId takes the id as given and does not look at the receipt, so the same m9 appears in
        // the badge.
        run(chatBadge->addId(u"m9"_s));
        QVERIFY(chatBadge->state().valueOrNull()->contains(u"m9"_s));
        // The chats' channels are subscribed.
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->pubSub()->subscribedChannels().contains(u"a"_s); }));
    }

    // Four reports give two events. The state starts as connected, so "ethernet" changes nothing;
    // the first "none" publishes false, the second is a repeat, and "other" publishes true.
    void connectivityPublishesChangesOnly()
    {
        m_fx = std::make_unique<ChatFixture>();
        ProviderContainer& container = m_fx->container();
        QCOMPARE(*container.read(qLConnectivityStateProvider).valueOrNull(), true);
        QList<bool> seen;
        const auto subscription =
            container.listen(qLConnectivityStateProvider,
                             [&seen](const auto&, const ql::AsyncValue<bool>& next) { seen.append(*next.valueOrNull()); });
        m_fx->connectivity->report({u"ethernet"_s});
        m_fx->connectivity->report({u"none"_s});
        m_fx->connectivity->report({u"none"_s});
        m_fx->connectivity->report({u"other"_s}); // unknown kind: connected
        QCOMPARE(seen, (QList<bool> {false, true}));
    }

    // Never the member, the chat's participants or inactive contacts; "A17" is not participant 17.
    void directoryExclusion()
    {
        m_fx = std::make_unique<ChatFixture>();
        // The member's contact id is 456, the same as one of the cached contacts below, and that
        // is what keeps this contact out of the directory.
        run(m_fx->fx->accounts()->saveMe(rest::QLMyContactDto {u"a-1"_s, u"456"_s, u"Me"_s, u"L"_s, u"ACTIVE"_s, u""_s}));
        m_fx->cacheChat(u"team"_s);
        auto conversation = *m_fx->cache()->getConversationByChannel(u"team"_s);
        // Participants are stored as numbers while contacts have text ids, so the two have to be
        // compared by numeric value. "017" reads as 17 and is excluded; "A17" is not a number and
        // stays.
        conversation.dto.invitedContactIds = {17, 20};
        run(m_fx->cache()->upsertChat(conversation));
        run(m_fx->cache()->saveContacts({contact(u"456"_s), contact(u"A17"_s), contact(u"017"_s), contact(u"20"_s),
                                         contact(u"21"_s, false), contact(u"22"_s)}));
        QStringList ids;
        const auto offered = m_fx->container().read(QLDirectoryChatSearchStateFamily(u"team"_s));
        for (const rest::QLContact& shown : *offered.valueOrNull())
            ids.append(shown.dto.id);
        QCOMPARE(ids, (QStringList {u"A17"_s, u"22"_s}));

        // The empty channel stands for a chat that does not exist yet, so there are no
        // participants to exclude and 017 and 20 come back. Contact 21 is still missing because it
        // is inactive. The lower-case term finds names starting with a capital N, so the search
        // ignores case.
        run(m_fx->container().notifier(QLDirectoryChatSearchStateFamily(u""_s))->searchWithTerm(u"n"_s));
        ids.clear();
        const auto found = m_fx->container().read(QLDirectoryChatSearchStateFamily(u""_s));
        for (const rest::QLContact& shown : *found.valueOrNull())
            ids.append(shown.dto.id);
        // Sorted because the order of search results is not what is tested. Digits sort before
        // letters, which puts A17 last.
        ids.sort();
        QCOMPARE(ids, (QStringList {u"017"_s, u"20"_s, u"22"_s, u"A17"_s})); // no chat yet: only the member goes
    }

    // Both conditions are needed: each of the last two rows switches off just one of them, and
    // either is enough to prevent the start-up.
    void startUpOnlyForASignedInMemberWithChatOn_data()
    {
        QTest::addColumn<bool>("secureChat");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("starts");
        QTest::newRow("chat on") << true << true << true;
        QTest::newRow("chat off") << false << true << false;
        QTest::newRow("signed out") << true << false << false;
    }

    void startUpOnlyForASignedInMemberWithChatOn()
    {
        QFETCH(bool, secureChat);
        QFETCH(bool, signedIn);
        QFETCH(bool, starts);
        m_fx = std::make_unique<ChatFixture>();
        if (!signedIn)
            run(m_fx->fx->accounts()->deleteAuthorization());
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts", Reply::json(200, emptyContacts()));
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"a"_s}, 1)));
        m_fx->service.on("POST", "/api/v2/secure-chats/chats/me", Reply::json(200, "[]"));

        startChatForSignedInMember(m_fx->container(), secureChat);

        // exists only asks; obtaining the notifier first would create the provider and make the
        // answer true in every row.
        QCOMPARE(m_fx->container().exists(qLAllUnreadMessageStateProvider), starts);
        if (starts) {
            // Run to its end: nothing of it outlives the fixture.
            const auto outcome = runToEnd(m_fx->container().notifier(qLAllUnreadMessageStateProvider)->future());
            QVERIFY(!outcome->failure);
            // Obtaining the notifier above joins the start-up already under way. A second run
            // would show here as a second unread request.
            QCOMPARE(requestsTo(m_fx->apiRequests(), u"/api/v2/secure-chats/chats/me"_s), 1);
        } else {
            QVERIFY(m_fx->apiRequests().isEmpty());
        }
    }

    // The expected lines are in order: the subscription work is logged before the line that names
    // the new state. Inactive logs the state alone, since it touches no subscriptions, and a
    // signed-out member causes no line at all.
    void lifecycle_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("signed out") << false << int(ql::AppLifecycleState::resumed) << QStringList {};
        QTest::newRow("resumed") << true << int(ql::AppLifecycleState::resumed)
                                 << QStringList {u"resubscribing chat channels."_s,
                                                 u"didChangeAppLifecycleState: AppLifecycleState.resumed"_s};
        QTest::newRow("inactive") << true << int(ql::AppLifecycleState::inactive)
                                  << QStringList {u"didChangeAppLifecycleState: AppLifecycleState.inactive"_s};
        QTest::newRow("paused") << true << int(ql::AppLifecycleState::paused)
                                << QStringList {u"unsubscribing chat channels."_s,
                                                u"didChangeAppLifecycleState: AppLifecycleState.paused"_s};
    }

    void lifecycle()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, state);
        QFETCH(QStringList, lines);
        m_fx = std::make_unique<ChatFixture>();
        m_fx->cacheChat(u"a"_s);
        // Subscribed beforehand, so that the unsubscribing on pause has something to remove and
        // the other rows can show that the channel is kept.
        run(m_fx->pubSub()->subscribe({u"a"_s}));
        if (!signedIn)
            run(m_fx->fx->accounts()->deleteAuthorization());
        // Drops what the set-up logged, so that only the lifecycle call's own lines are compared.
        m_fx->fx->log->clear();
        // A fixed time other than zero, so a pause time taken from this clock can be told from the
        // 0 that means no pause was recorded.
        m_fx->fx->clock.setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));

        run(m_fx->facade()->didChangeAppLifecycleState(ql::AppLifecycleState(state)));

        QStringList logged;
        for (const QString& line : m_fx->fx->log->lines()) {
            // Keeps the facade's lines only and cuts each after its first "]" with two spaces,
            // which leaves the bare message without the log prefix.
            if (line.contains(u"[QLSecureMessaging]"_s))
                logged.append(line.section(u"]  "_s, 1));
        }
        QCOMPARE(logged, lines);
        const bool paused = ql::AppLifecycleState(state) == ql::AppLifecycleState::paused;
        QCOMPARE(m_fx->pubSub()->subscribedChannels().isEmpty(), paused);
        QCOMPARE(m_fx->cache()->appPausedTime() != 0, paused);
    }

    // Sign-out empties the chat list and drops the other states, so the next account starts afresh.
    void signOutDropsTheChatStates()
    {
        // The shared pointer keeps the notifier alive after the container has let go of it, which
        // is what allows its mounted flag and its list to be examined after the sign-out.
        const auto list = loadedChatList();
        ProviderContainer& container = m_fx->container();
        // Reading a family member creates it. Without these two reads the exists checks below
        // would hold even if the sign-out dropped nothing.
        container.read(QLChatLastMessageTimestampStateFamily(u"d1"_s));
        container.read(QLDirectoryChatSearchStateFamily(u"d1"_s));
        m_fx->service.on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, "{\"individualAccountId\": \"a-1\"}"));

        run(m_fx->facade()->logout(std::nullopt));

        QVERIFY(!list->mounted());
        QVERIFY(list->unfiltered().isEmpty());
        QVERIFY(!container.exists(qLAllUnreadMessageStateProvider));
        QVERIFY(!container.exists(QLChatLastMessageTimestampStateFamily(u"d1"_s)));
        QVERIFY(!container.exists(QLDirectoryChatSearchStateFamily(u"d1"_s)));
        QVERIFY(m_fx->cache()->conversations().isEmpty());
    }

    // The package's router and navigator key are the app's: without the start-up's overrides, not implemented.
    void routerAndNavigatorKeyNeedOverrides()
    {
        // A bare container is used in place of the fixture's, so that no override can be in
        // effect.
        ProviderContainer container;
        QVERIFY_THROWS_EXCEPTION(ql::UnsupportedError, container.read(qlRouterProvider));
        QVERIFY_THROWS_EXCEPTION(ql::UnsupportedError, container.read(qlAppNavKeyProvider));
    }

private:
    // Replaces m_fx with a new fixture, so a test must call this before it changes anything on the
    // fixture. The page is stubbed before the notifier is obtained, because obtaining it starts
    // the fetch, and the wait ensures the six chats are there on return.
    std::shared_ptr<QLChatListContentState> loadedChatList()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, mixedPage(*m_fx)));
        const auto list = m_fx->container().notifier(qLChatListContentStateProvider);
        run(list->future());
        return list;
    }

    std::unique_ptr<ChatFixture> m_fx;
};

#include "tst_sm_chat_state.moc"

} // namespace QL_FILE_SCOPE

// The guiless main creates a QCoreApplication only, which provides the event loop these tests need
// without a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChatState)
