// The chat facade's chat operations against one loopback server (member API routes and the
// publish/subscribe service): joining, the chat list with its pages and pruning, contacts in slices
// with one "since", a contact's details, creating, renaming and leaving a chat, and sign-out ending
// the publish/subscribe session.

#include "chat_fixture.h"
#include "kit/isolates.h"
#include "kit/patience.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

#include <QTest>

#include <algorithm>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::Action;
using ql::test::ChatFixture;
using ql::test::RecordedRequest;
using ql::test::httpStatusOf;
using ql::test::Reply;
using ql::test::run;
using ql::test::runToEnd;

namespace {

// Gives the first value with this name. A missing parameter gives an empty string, which fails a
// comparison with any expected value and reads as 0 when turned into a page number.
QString queryValue(const RecordedRequest& request, const QString& name)
{
    for (const auto& [key, value] : request.queryValues()) {
        if (key == name)
            return value;
    }
    return {};
}

// Keeps the order in which the requests were recorded, which the page and slice checks depend on.
// Only the path is compared, so a test that cares about the method checks it itself.
QList<RecordedRequest> requestsTo(const QList<RecordedRequest>& requests, const QString& path)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

// Keeps the order of the list, so a comparison also shows that the chats of page 1 come before
// those of page 2.
QStringList contextsOf(const QList<QLConversation>& conversations)
{
    QStringList contexts;
    for (const QLConversation& conversation : conversations)
        contexts.append(conversation.dto.contextString);
    return contexts;
}

// Goes through a UTF-8 std::string so that JSON text can be compared with a QString.
QString text(const json::Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// An exception pointer can only be read by throwing it again. No failure gives an empty text;
// something thrown that is not a std::exception would leave this function.
QString failureText(const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Each page has one active and one inactive contact with ids made from its number: page 3 gives c3
// and i3. Twelve pages therefore add up to twelve of each, and a lost or repeated page shows in
// the counts. The total tells the facade how many pages to ask for.
QByteArray contactPage(int page, int total)
{
    const std::string id = std::to_string(page);
    return json::dump(
        json::Json {{"active", json::Json::array({json::Json {{"id", "c" + id}, {"firstName", "F" + id}, {"lastName", "L"}}})},
                    {"inactive", json::Json::array({json::Json {{"id", "i" + id}, {"firstName", "G" + id}, {"lastName", "L"}}})},
                    {"pageSize", 500},
                    {"totalPageCount", total},
                    {"pageNo", page},
                    {"resultTimestamp", "2026-12-15T10:00:00Z"}});
}

// The two id lists overlap on purpose: contacts 1 and 2 are in the chat, 2 and 3 are invited. The
// joined conversation must list 1, 2, 3 with no duplicate. The cipher is passed in, as it has to
// come from the fixture.
QByteArray joinReply(const QString& context, const QString& channel, const json::Json& cipher)
{
    return json::dump(
        json::Json {{"channelName", "Team"},
                    {"contextString", context.toStdString()},
                    {"chatType", "DIRECTORY"},
                    {"cipher", cipher},
                    {"contactIds", json::Json::array({1, 2})},
                    {"invitedContactIds", json::Json::array({2, 3})},
                    {"pubNub", json::Json {{"authKey", "a"},
                                           {"channel", channel.toStdString()},
                                           {"publishKey", "pk-1"},
                                           {"subscribeKey", "sk-1"},
                                           {"devKeySet", json::Json {{"publishKey", "p"}, {"subscribeKey", "s"}}}}}});
}

/// The facade operations whose answer may come after the engine went.
enum class LateOperation { contacts, chatList, orgSettings, leave };

// Drops the result so that operations with different result types can share one Outcome<void>. The
// task is moved into this coroutine and lives there until it ends; a failure passes through the
// co_await unchanged.
template<typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

// Each test builds its own ChatFixture, sets the routes on the fixture's service, runs a facade
// operation and checks requests, cache, log and subscriptions. Time comes from the fixture's
// clock, which moves only when a test moves it.
class TestFacadeChats : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after a failed test too, so a fixture left by an early return does not
    // reach the next test.
    void cleanup() { m_fx.reset(); }

    void joinBeforeRegistrationSendsNothing()
    {
        // With false the fixture has no registered device.
        m_fx = std::make_unique<ChatFixture>(false);
        const auto outcome = runToEnd(m_fx->facade()->joinChat(u"Team"_s, u"ctx-1"_s));
        QVERIFY(outcome->failure);
        QCOMPARE(failureText(outcome->failure), u"Please register the device."_s);
        // The missing device is noticed before anything is sent, not from an answer of the server.
        QVERIFY(m_fx->apiRequests().isEmpty());
    }

    void joinBuildsAndCachesTheConversation()
    {
        m_fx = std::make_unique<ChatFixture>();
        // Fixes the time so that joinedAt can be compared to the millisecond.
        m_fx->fx->clock.setNow(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000));
        const json::Json cipher = m_fx->chatEntry(u"x"_s).at("cipher");
        m_fx->service.on("PUT", "/api/v2/secure-chats/chats/ctx-1", Reply::json(200, joinReply(u"ctx-1"_s, u"chan-1"_s, cipher)));

        const QLJoinResult joined = run(m_fx->facade()->joinChat(u"Team"_s, u"ctx-1"_s));

        const auto requests = m_fx->apiRequests();
        QCOMPARE(requests.size(), 1);
        const json::Json body = json::parse(requests.first().body);
        QCOMPARE(text(body.at("channelName")), u"Team"_s);
        QCOMPARE(text(body.at("deviceId")), u"dev-1"_s);
        // The body carries the stored public key as base64, the same form registration sends.
        QCOMPARE(text(body.at("publicKey")).toLatin1(), m_fx->fx->storedPublicKey().toBase64());
        QCOMPARE(joined.conversation.dto.channel, u"chan-1"_s);
        QCOMPARE(joined.conversation.dto.joinedAt, std::optional<qint64>(1'700'000'000'000));
        // contactIds [1, 2] and invitedContactIds [2, 3] are merged into one list, where 2 appears
        // once.
        QCOMPARE(joined.conversation.dto.invitedContactIds, (QList<qint64> {1, 2, 3}));
        // The reply names neither an organisation nor an account; both are filled in from the
        // signed-in account.
        QCOMPARE(joined.conversation.organizationId, u"123"_s);
        QCOMPARE(joined.conversation.accountId, u"a-1"_s);
        const auto cached = m_fx->cache()->getConversationByContextString(u"ctx-1"_s);
        QVERIFY(cached);
        QCOMPARE(cached->dto.channel, u"chan-1"_s);
    }

    void getAllChatsPages_data()
    {
        QTest::addColumn<int>("totalPages");
        // 0 means that no page fails, as pages count from 1.
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one page") << 1 << 0 << QStringList {u"ctx-a1"_s};
        QTest::newRow("three pages") << 3 << 0 << QStringList {u"ctx-a1"_s, u"ctx-a2"_s, u"ctx-a3"_s};
        // A failed page is skipped, not fatal: page 3 is still fetched and its chat comes after
        // that of page 1.
        QTest::newRow("page 2 fails") << 3 << 2 << QStringList {u"ctx-a1"_s, u"ctx-a3"_s};
    }

    void getAllChatsPages()
    {
        QFETCH(int, totalPages);
        QFETCH(int, failingPage);
        QFETCH(QStringList, expected);
        m_fx = std::make_unique<ChatFixture>();
        m_fx->cacheChat(u"old"_s); // listed by no page
        // All three pages have a route even when the list has only one, so a request for a page
        // too many would be answered and then show in the count below.
        for (int page = 1; page <= 3; ++page) {
            const QByteArray body = m_fx->chatPage({u"a"_s + QString::number(page)}, totalPages);
            m_fx->service.on("GET", "/api/v2/secure-chats/chats",
                             page == failingPage ? Reply::json(500, "{}") : Reply::json(200, body),
                             ql::test::FakeApiServer::PathMatch::Decoded, {{u"page"_s, QString::number(page)}});
        }

        const QList<QLConversation> chats = run(m_fx->facade()->getAllChats());

        QCOMPARE(contextsOf(chats), expected);
        const auto pages = requestsTo(m_fx->apiRequests(), u"/api/v2/secure-chats/chats"_s);
        QCOMPARE(pages.size(), totalPages);
        for (int i = 0; i < pages.size(); ++i) {
            // Compared by position, so the pages must have been asked for in order, with a failed
            // page asked for once and not tried again.
            QCOMPARE(queryValue(pages[i], u"page"_s), QString::number(i + 1));
            QCOMPARE(queryValue(pages[i], u"limit"_s), u"50"_s);
            QCOMPARE(queryValue(pages[i], u"filtered"_s), u"true"_s);
            QCOMPARE(queryValue(pages[i], u"deviceId"_s), u"dev-1"_s);
        }
        // The list carries no account; the cached copies do.
        for (const QLConversation& chat : chats) {
            QVERIFY(chat.organizationId.isEmpty());
            QVERIFY(chat.accountId.isEmpty());
            QCOMPARE(m_fx->cache()->getConversationByContextString(chat.dto.contextString)->organizationId, u"123"_s);
        }
        // The line for page 2 must appear once when that page fails and not at all in the other
        // rows.
        const bool logged = m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"getAllChats:page:2"_s).size() == 1;
        QCOMPARE(logged, failingPage == 2);
        // A failed page keeps every cached chat; a complete list drops the chat it no longer names.
        QCOMPARE(bool(m_fx->cache()->getConversationByContextString(u"ctx-old"_s)), failingPage == 2);
        // The subscription may still be under way when the list is returned, hence the wait.
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->pubSub()->subscribedChannels().contains(u"a1"_s); }));
    }

    // A chat dropped while another appears (same length) is unsubscribed and leaves the cache file.
    void getAllChatsPrunesAReplacedChat()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"a"_s, u"b"_s}, 1)));
        run(m_fx->facade()->getAllChats());
        // Waits until b is really subscribed; otherwise its absence at the end could mean that it
        // had never been subscribed.
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->pubSub()->subscribedChannels().contains(u"b"_s); }));

        // The new list has two chats like the old one, so a comparison of lengths alone would miss
        // that c took the place of b.
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"a"_s, u"c"_s}, 1)));
        run(m_fx->facade()->getAllChats());

        // Checked without waiting: the change of channels must be complete when the second call
        // returns.
        QVERIFY(!m_fx->pubSub()->subscribedChannels().contains(u"b"_s));
        QVERIFY(m_fx->pubSub()->subscribedChannels().contains(u"c"_s));
        QVERIFY(!m_fx->cache()->getConversationByContextString(u"ctx-b"_s));
        // The store's key is the channel, b, while the cache is asked by the context string,
        // ctx-b.
        QVERIFY(!m_fx->cache()->database()->get(QLSecureMessagingCache::chatsStoreName(), u"b"_s));
        QVERIFY(m_fx->cache()->database()->get(QLSecureMessagingCache::chatsStoreName(), u"c"_s));
    }

    // Twelve pages: 1, then 2–6 together, 7–11, then 12; every page asks with page 1's "since".
    void contactsInSlicesWithOneSince()
    {
        m_fx = std::make_unique<ChatFixture>();
        // The reply is made from the request's own page number, so the pages of a slice may arrive
        // in any order.
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts", Action([](const RecordedRequest& request) {
                             return Reply::json(200, contactPage(queryValue(request, u"page"_s).toInt(), 12));
                         }));
        const auto outcome = runToEnd(m_fx->facade()->getAllChatContacts());
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QList<int> pages;
        for (const auto& request : requestsTo(m_fx->apiRequests(), u"/api/v2/secure-chats/contacts"_s))
            pages.append(queryValue(request, u"page"_s).toInt());
        // The pages of a slice go out together, in any order; slices one after the other.
        QCOMPARE(pages.size(), 12);
        // Cuts the recorded pages at 1, 5, 5 and 1, which makes 12. Sorting inside each cut
        // forgives the order within a slice, while a page sent before its slice would land in the
        // wrong cut and fail the comparison.
        QList<QList<int>> slices {pages.mid(0, 1), pages.mid(1, 5), pages.mid(6, 5), pages.mid(11, 1)};
        for (QList<int>& slice : slices)
            std::sort(slice.begin(), slice.end());
        QCOMPARE(slices, (QList<QList<int>> {{1}, {2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}, {12}}));
        QCOMPARE(m_fx->fx->log->lines().filter(u"Batching pages "_s),
                 (QStringList {u"[QLSecureMessaging]  Batching pages [2, 3, 4, 5, 6]"_s,
                               u"[QLSecureMessaging]  Batching pages [7, 8, 9, 10, 11]"_s,
                               u"[QLSecureMessaging]  Batching pages [12]"_s}));
        for (const auto& request : requestsTo(m_fx->apiRequests(), u"/api/v2/secure-chats/contacts"_s)) {
            // Nothing was fetched before, so every page asks from 0.
            QCOMPARE(queryValue(request, u"since"_s), u"0"_s);
            QCOMPARE(queryValue(request, u"limit"_s), u"500"_s);
        }
        QCOMPARE(outcome->value->active.size(), 12);
        QCOMPARE(outcome->value->inactive.size(), 12);
        // Whether a contact is active comes from the list it was in, as the entries themselves do
        // not say it.
        QVERIFY(!outcome->value->inactive.first().isActive);
        // The test never advances the fixture's clock, so the time taken is 0 seconds.
        QVERIFY(m_fx->fx->log->lines().filter(u"Finished loading all contacts in 0 seconds"_s).size() == 1);
        // c12 comes from the last page, which shows that the last slice was saved too.
        QVERIFY(m_fx->cache()->getContactById(u"c12"_s));

        // The next fetch asks every page for the changes since this one.
        const QString since = QString::number(m_fx->cache()->lastFetchedContactsMillisEpoch());
        // Were this still 0, the check of the second fetch could not tell it from the first. The
        // value is taken before that fetch, which may move it on.
        QVERIFY(since != u"0"_s);
        // Starts the service afresh: the route is set again below, and the seven requests counted
        // there are those of the second fetch alone.
        m_fx->service.clear();
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts", Action([](const RecordedRequest& request) {
                             return Reply::json(200, contactPage(queryValue(request, u"page"_s).toInt(), 7));
                         }));
        run(m_fx->facade()->getAllChatContacts());
        const auto again = requestsTo(m_fx->apiRequests(), u"/api/v2/secure-chats/contacts"_s);
        QCOMPARE(again.size(), 7);
        for (const auto& request : again)
            QCOMPARE(queryValue(request, u"since"_s), since);
    }

    void contactDetail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("400 gives the placeholder") << 400 << true;
        QTest::newRow("404 fails") << 404 << false;
        QTest::newRow("refused fails") << 0 << false;
    }

    void contactDetail()
    {
        QFETCH(int, status);
        QFETCH(bool, placeholder);
        m_fx = std::make_unique<ChatFixture>();
        // Status 0 stands for a closed connection.
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts/77",
                         status == 0 ? Action::close() : Action(Reply::json(status, "{}")));

        const auto outcome = runToEnd(m_fx->facade()->getChatContactDetail(u"77"_s));

        // Only a 400 is turned into a value; a 404 and a lost connection reach the caller as
        // failures.
        QCOMPARE(!outcome->failure, placeholder);
        if (placeholder) {
            QVERIFY(outcome->value->dto.id.isEmpty());
            QVERIFY(outcome->value->dto.firstName.isEmpty());
            QVERIFY(!outcome->value->isActive);
            // The placeholder must not be saved, or an empty contact would turn up in the contact
            // list. A cache without any contacts counts as empty here.
            QVERIFY(m_fx->cache()->getAllContacts().value_or(QList<rest::QLContact>()).isEmpty());
            // The caller sees no failure in this case, so the error line is the only trace of the
            // 400.
            QCOMPARE(m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"getChatContactDetail:id:77"_s).size(), 1);
        } else if (status) {
            QCOMPARE(httpStatusOf(outcome->failure), std::optional(status));
        }
    }

    void contactDetailIsSaved()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->service.on("GET", "/api/v2/secure-chats/contacts/77",
                         Reply::json(200, ql::test::sq("{'id': '77', 'firstName': 'Ana', 'lastName': 'B'}")));
        const rest::QLContact contact = run(m_fx->facade()->getChatContactDetail(u"77"_s));
        // The reply has no word on whether the contact is active; one fetched by its id counts as
        // active, unlike the placeholder.
        QVERIFY(contact.isActive);
        // Taken from the signed-in account, as the reply names no organisation.
        QCOMPARE(contact.organizationId, u"123"_s);
        QCOMPARE(m_fx->cache()->getContactById(u"77"_s)->dto.firstName, u"Ana"_s);
    }

    void createDirectoryChatNamesItAndJoinsFiveSecondsLater_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("given name") << u"Team"_s << u"Team"_s;
        // The chat is created for 5, 99 and 7, but only 5 (Ana) and 7 (Bo) are in the cache. The
        // made-up name leaves 99 out instead of showing its id.
        QTest::newRow("known first names") << QString() << withIsolates(u"Chat with [Ana],[Bo]"_s);
    }

    void createDirectoryChatNamesItAndJoinsFiveSecondsLater()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        m_fx = std::make_unique<ChatFixture>();
        QList<rest::QLContact> known;
        // These contacts must be saved before the chat is created, because the name goes out with
        // the invitation and is built from the cache.
        for (const auto& [id, first] : QList<QPair<QString, QString>> {{u"5"_s, u"Ana"_s}, {u"7"_s, u"Bo"_s}}) {
            rest::QLContact contact;
            contact.dto.id = id;
            contact.dto.firstName = first;
            contact.organizationId = u"123"_s;
            known.append(contact);
        }
        run(m_fx->cache()->saveContacts(known));
        // The reply lists the ids in another order and has its own displayName, x; neither may
        // change the name used for the join.
        m_fx->service.on("POST", "/api/v2/secure-chats/chats/invitations",
                         Reply::json(200, ql::test::sq("{'contactIds': [7, 99, 5], 'displayName': 'x', "
                                                       "'chatType': 'DIRECTORY', 'contextString': 'ctx-new'}")));
        const json::Json cipher = m_fx->chatEntry(u"x"_s).at("cipher");
        m_fx->service.on("PUT", "/api/v2/secure-chats/chats/ctx-new",
                         Reply::json(200, joinReply(u"ctx-new"_s, u"new"_s, cipher)));
        // The joined chat goes into the chat list, whose first build fetches the list.
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({}, 1)));
        const auto texts = std::shared_ptr<const ql::QLChatL10n>(ql::lookupQLChatL10n(ql::LocaleId::parse(u"en"_s)));

        // Observed instead of run, because the task sleeps on the fixture's clock and this test
        // has to advance that clock while the task waits.
        const auto outcome = ql::test::observe(m_fx->facade()->createDirectoryChat({5, 99, 7}, name, texts));
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->apiRequests().size() == 1; }));
        const json::Json body = json::parse(m_fx->apiRequests().first().body);
        QCOMPARE(text(body.at("displayName")), expected);
        // The invitation keeps the caller's order and includes 99: an unknown contact is missing
        // from the name only, not from the chat.
        QCOMPARE(json::dump(body.at("contactIds")), "[5,99,7]"_ba);
        QCOMPARE(text(body.at("chatType")), u"DIRECTORY"_s);
        // The invitation's answer was taken and the five seconds began (advancing earlier would wake nobody).
        QL_TRY_VERIFY(
            std::find(m_fx->fx->clock.sleeps().cbegin(), m_fx->fx->clock.sleeps().cend(), std::chrono::milliseconds(5000))
            != m_fx->fx->clock.sleeps().cend());
        QCOMPARE(m_fx->apiRequests().size(), 1); // no join before five seconds
        // 4999 ms leaves the sleep one millisecond short, and the single millisecond added later
        // makes up the 5000. Together the two steps pin down the exact delay.
        m_fx->fx->clock.advance(std::chrono::milliseconds(4999));
        QTest::qWait(50); // checks an absence: no join before the five seconds end
        QCOMPARE(m_fx->apiRequests().size(), 1);
        m_fx->fx->clock.advance(std::chrono::milliseconds(1));
        QVERIFY(ChatFixture::waitFor([&] { return outcome->done; }));
        QVERIFY(!outcome->failure);
        // The value is itself optional, so it is checked before it is read.
        QVERIFY(*outcome->value);
        QCOMPARE((*outcome->value)->dto.contextString, u"ctx-new"_s);
        const auto joins = requestsTo(m_fx->apiRequests(), u"/api/v2/secure-chats/chats/ctx-new"_s);
        QCOMPARE(joins.size(), 1);
        QCOMPARE(joins.first().method, "PUT"_ba);
        // The join must use the name that was sent with the invitation, including one made from
        // the first names.
        QCOMPARE(text(json::parse(joins.first().body).at("channelName")), expected);
    }

    void renameSendsOnlyTheNameAndRenamesTheCachedChat()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->cacheChat(u"a"_s);
        m_fx->service.on("PATCH", "/api/v2/secure-chats/chats/ctx-a", Reply::json(200, ql::test::sq("{'channelName': 'New'}")));

        run(m_fx->facade()->patchChatName(u"New"_s, u"ctx-a"_s));

        const json::Json body = json::parse(m_fx->apiRequests().first().body);
        QCOMPARE(text(body.at("channelName")), u"New"_s);
        // Other keys may be in the body, but only as null, so the rename sends no value for
        // anything except the name.
        for (const auto& [key, value] : body.items()) {
            if (key != "channelName")
                QVERIFY2(value.is_null(), key.c_str());
        }
        // The cached chat must change with the reply, without the list being fetched again.
        QCOMPARE(m_fx->cache()->getConversationByContextString(u"ctx-a"_s)->dto.channelName, u"New"_s);
    }

    void leaveUnsubscribesAndDeletes()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"a"_s}, 1)));
        run(m_fx->facade()->getAllChats());
        // The chat must be subscribed first, so that its absence after leaving proves something.
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->pubSub()->subscribedChannels().contains(u"a"_s); }));
        m_fx->service.on("POST", "/api/v2/secure-chats/chats/ctx-a/leave", Reply::json(200, "1"));

        // The number in the server's reply is handed to the caller as it is.
        QCOMPARE(run(m_fx->facade()->leaveChat(u"ctx-a"_s)), 1);

        // Checked at once: the channel must be dropped by the time leaveChat returns.
        QVERIFY(!m_fx->pubSub()->subscribedChannels().contains(u"a"_s));
        QVERIFY(!m_fx->cache()->getConversationByContextString(u"ctx-a"_s));
    }

    void leaveFailureIsLoggedAndKeepsTheChat()
    {
        m_fx = std::make_unique<ChatFixture>();
        m_fx->cacheChat(u"a"_s);
        m_fx->service.on("POST", "/api/v2/secure-chats/chats/ctx-a/leave", Reply::json(500, "{}"));
        const auto outcome = runToEnd(m_fx->facade()->leaveChat(u"ctx-a"_s));
        QCOMPARE(httpStatusOf(outcome->failure), std::optional(500));
        // The server still counts the member in, so the chat has to stay in the cache when leaving
        // fails.
        QVERIFY(m_fx->cache()->getConversationByContextString(u"ctx-a"_s));
        QCOMPARE(m_fx->fx->log->linesAt(ql::LogLevel::Error).filter(u"leaveChat:ctx-a"_s).size(), 1);
    }

    // Sign-out ends the publish/subscribe session: no push channel is listened to again for the next account.
    void signOutForgetsThePushRegistration()
    {
        m_fx = std::make_unique<ChatFixture>();
        // The token must be there before the list is fetched, as the push channels are set up
        // along with the subscriptions.
        run(m_fx->fx->accounts()->setPushToken(u"push-token-1"_s));
        m_fx->service.on("GET", "/api/v2/secure-chats/chats", Reply::json(200, m_fx->chatPage({u"a"_s}, 1)));
        run(m_fx->facade()->getAllChats());
        // The push channel's name is made from the chat's channel: a gives a-push. Waiting for it
        // makes sure that there is something to forget.
        QVERIFY(ChatFixture::waitFor([&] { return m_fx->pubSub()->pushChannels().contains(u"a-push"_s); }));
        m_fx->service.on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, "{\"individualAccountId\": \"a-1\"}"));

        run(m_fx->facade()->logout(std::nullopt));
        QVERIFY2(m_fx->fx->log->linesAt(ql::LogLevel::Error).isEmpty(),
                 qPrintable(m_fx->fx->log->linesAt(ql::LogLevel::Error).join(u'\n')));
        QVERIFY(m_fx->pubSub()->pushChannels().isEmpty());
        QVERIFY(m_fx->pubSub()->subscribedChannels().isEmpty());

        // A later account's resume with a chat left in the cache listens to no push channel.
        m_fx->cacheChat(u"b"_s);
        // The sign-out cleared the device, so it is put back to stand for the next account's
        // registration. Otherwise the empty list below could simply be due to a missing device.
        run(m_fx->cache()->setDevice(m_fx->deviceRecord()));
        run(m_fx->pubSub()->subscribeAll());
        QVERIFY(m_fx->pubSub()->pushChannels().isEmpty());
    }

    // The engine goes (its container, cache and clock with it) while an operation waits for the server;
    // the answer that comes after touches nothing of it and logs nothing: the operation ends with
    // StateError.
    void anAnswerAfterTheEngineWentTouchesNothing_data()
    {
        // The enum travels as an int, which QFETCH can read without the type being declared to
        // Qt's meta-object system.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("contacts") << int(LateOperation::contacts) << "GET"_ba
                                  << "/api/v2/secure-chats/contacts"_ba;
        QTest::newRow("chat list") << int(LateOperation::chatList) << "GET"_ba
                                   << "/api/v2/secure-chats/chats"_ba;
        QTest::newRow("organisation settings") << int(LateOperation::orgSettings) << "POST"_ba
                                               << "/api/v2/organizations/settings"_ba;
        QTest::newRow("leave") << int(LateOperation::leave) << "POST"_ba
                               << "/api/v2/secure-chats/chats/ctx-a/leave"_ba;
    }

    void anAnswerAfterTheEngineWentTouchesNothing()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        // The server outlives the engine, so the held answer can still be given.
        ql::test::FakePubSubService server;
        QVERIFY(server.start());
        // The fixture is given a server it does not own, so destroying the fixture leaves the held
        // request open.
        auto fixture = std::make_unique<ChatFixture>(&server, u"a-1"_s, u"t"_s, true);
        // Holding the reply stops the operation at the point where it waits for the server, so the
        // fixture can be destroyed right there.
        server.on(method, path, Action::hold());
        QByteArray body;
        std::shared_ptr<ql::test::Outcome<void>> outcome;
        // Each case picks a body that would be a valid answer for its operation, so that the
        // operation cannot end early on an unreadable reply. The StateError expected below must
        // come from the engine being gone.
        switch (LateOperation(operation)) {
        case LateOperation::contacts:
            body = contactPage(1, 1);
            outcome = ql::test::observe(discard(fixture->facade()->getAllChatContacts()));
            break;
        case LateOperation::chatList:
            body = fixture->chatPage({u"b"_s}, 1);
            outcome = ql::test::observe(discard(fixture->facade()->getAllChats()));
            break;
        case LateOperation::orgSettings:
            body = ql::test::sq("{'organizationId': 123, 'organizationName': 'North', 'enableIncidentChat': false, "
                                "'enableDirectoryChat': true, 'enableSecureChat': true, 'enableVideoChat': false, "
                                "'enableChatReceipt': true}");
            outcome = ql::test::observe(discard(fixture->facade()->getOrgSettings()));
            break;
        case LateOperation::leave:
            body = "1";
            outcome = ql::test::observe(discard(fixture->facade()->leaveChat(u"ctx-a"_s)));
            break;
        }
        // The request must have reached the server before the fixture goes; otherwise there would
        // be no reply to give.
        QL_TRY_VERIFY(server.heldReplies().size() == 1);
        // A share of its own keeps the log readable after the fixture is destroyed.
        const std::shared_ptr<ql::test::CaptureSink> log = fixture->fx->log;
        QVERIFY(!outcome->done);

        fixture.reset();
        // The reply goes out only after the fixture is gone; that order is the case under test.
        QVERIFY(server.heldReplies().first()->reply(Reply::json(200, body)));

        QL_TRY_VERIFY(outcome->done);
        // The type matters: an HttpFailure would mean that the request was ended with the engine
        // instead of being answered after it.
        QVERIFY2(ql::test::failureAs<ql::StateError>(*outcome), qPrintable(outcome->failureText()));
        QVERIFY(log->lines().filter(u"Finished loading all contacts"_s).isEmpty());
        // Nobody's to hear: no error line lands in whatever runs next.
        QVERIFY2(log->linesAt(ql::LogLevel::Error).isEmpty(), qPrintable(log->linesAt(ql::LogLevel::Error).join(u'\n')));
    }

private:
    // Stays empty in anAnswerAfterTheEngineWentTouchesNothing, which keeps its fixture in a local
    // variable so that it can destroy it midway.
    std::unique_ptr<ChatFixture> m_fx;
};

#include "tst_sm_facade_chats.moc"

} // namespace QL_FILE_SCOPE

// Defines main(), so these tests are built as a program of their own, apart from the account
// tests.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFacadeChats)
