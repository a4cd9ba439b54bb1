// The API classes against the fake member API: paths, queries and bodies exactly as sent, the replies'
// effect on the account store and the API configuration, and the chat endpoints.

#include "pipeline_fixture.h"
#include "ql_rest_api/api/ql_messages_api.h"
#include "ql_rest_api/api/ql_org_api.h"
#include "ql_rest_api/api/ql_secure_messaging_api.h"
#include "ql_rest_api/api/ql_user_api.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "sample_routes.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;

namespace {

// A page with a single chat, enough for chatListQuery to see that the content was read while it
// checks the query sent.
const QByteArray kPage =
    "{\"pageNumber\":1,\"pageSize\":50,\"totalElements\":1,\"totalPages\":1,\"content\":[{\"channel\":\"ch-1\","
    "\"contextString\":\"ctx-1\",\"channelName\":\"Team\",\"chatType\":\"DIRECTORY\"}]}";

// Runs a call to its end and logs the caller's line if it throws, so that a failure in a long row
// of calls can be traced to one of them. The exception is thrown on, so the test still fails.
template<typename T>
T runOrFail(int line, QCoro::Task<T> task)
{
    try {
        return run(std::move(task));
    } catch (const std::exception& e) {
        qWarning("line %d: %s", line, e.what());
        throw;
    }
}

// One API call that takes a path argument, by name.
QCoro::Task<void> callWithPathArgument(ql::ProviderContainer* container, QString call, QString argument)
{
    // The texts are taken by value so that they live in the coroutine while it is suspended; the
    // container is a plain pointer and must outlive the task. A name that matches no branch sends
    // nothing and throws nothing, which fails both the refused and the sent rows.
    if (call == u"orgcode"_s)
        co_await container->read(qlOrgApiProvider)->getCompanyInfoByCode(argument);
    else if (call == u"incident"_s)
        co_await container->read(qlMessagesApiProvider)->getIncidentDetail(argument);
    else if (call == u"leave"_s)
        co_await container->read(qlSecureMessagingApiProvider)->leaveChat(argument);
    else if (call == u"receipts"_s)
        co_await container->read(qlSecureMessagingApiProvider)->getMessageReceipts(argument);
}

} // namespace

// Drives the API classes through the real container, interceptor and HTTP client, with one fake
// server for each region. A test usually scripts a reply, runs the call, then looks at the
// recorded request and at what the reply changed in the account store or configuration.
class TestApiClasses : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so request counts start at zero and no
    // account is left over from an earlier test.
    void init() { QVERIFY(m_apis.start()); }
    void cleanup() { m_apis.stop(); }

    // Follows one organisation code through the request, the reply and its effect: the region in
    // the reply moves later calls to the other server.
    void organisationCodeIsOnePathSegmentAndSwitchesTheRegion()
    {
        // Matched on the path as sent, because the decoded "a/b" could not be told from two
        // segments.
        m_apis.us->on("GET", "/api/v2/orgcode/a%2Fb",
                      Reply::json(200, "{\"region\":\"EU\",\"organizationId\":\"9\",\"organizationCode\":\"a/b\"}"),
                      FakeApiServer::PathMatch::Raw);
        m_apis.eu->on("GET", "/api/v2/incidents/7%3F", Reply::json(200, "{\"messages\":[]}"), FakeApiServer::PathMatch::Raw);
        auto& container = *m_apis.fixture->container;
        const QLCompanyCodeDto company = run(container.read(qlOrgApiProvider)->getCompanyInfoByCode(u"a/b"_s));
        QCOMPARE(company.region, QLRegion::eu);
        QCOMPARE(m_apis.us->requests().last().rawPath, "/api/v2/orgcode/a%2Fb"_ba);

        // The region is taken over from the reply without a further call, and API objects read
        // from the container afterwards carry the eu address.
        QCOMPARE(container.notifier(qLDovrennaApiConfigProvider)->region(), QLRegion::eu);
        QCOMPARE(container.read(qlUserApiProvider)->baseUrl(), m_apis.eu->origin() + u"/api/v2"_s);
        QCOMPARE(container.read(qlSecureMessagingApiProvider)->baseUrl(), m_apis.eu->origin() + u"/api/v2/secure-chats"_s);
        // The id's question mark has to arrive as %3F, or it would start a query and cut the id to
        // "7". One request on each server shows that this call went to eu alone.
        run(container.read(qlMessagesApiProvider)->getIncidentDetail(u"7?"_s));
        QCOMPARE(m_apis.eu->requests().size(), 1);
        QCOMPARE(m_apis.us->requests().size(), 1);
    }

    // The network stack drops "." and ".." segments together with the one before them, however they are
    // escaped: such an argument is refused before anything is sent.
    void dotSegmentsNeverChangeThePath_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QByteArray>("rawPath"); // empty: refused
        QTest::newRow("organisation code ..") << u"orgcode"_s << u".."_s << QByteArray();
        QTest::newRow("organisation code .") << u"orgcode"_s << u"."_s << QByteArray();
        QTest::newRow("incident id ..") << u"incident"_s << u".."_s << QByteArray();
        QTest::newRow("chat to leave ..") << u"leave"_s << u".."_s << QByteArray();
        QTest::newRow("receipts of .") << u"receipts"_s << u"."_s << QByteArray();
        // Only "." and ".." are special as segments, so three dots go out as they are.
        QTest::newRow("three dots are a name") << u"orgcode"_s << u"..."_s << "/api/v2/orgcode/..."_ba;
        // The slash is escaped, which makes "..%2Fx" one segment that is more than dots, so it is
        // sent.
        QTest::newRow("dots inside a name") << u"leave"_s << u"../x"_s << "/api/v2/secure-chats/chats/..%2Fx/leave"_ba;
    }

    void dotSegmentsNeverChangeThePath()
    {
        QFETCH(QString, call);
        QFETCH(QString, argument);
        QFETCH(QByteArray, rawPath);
        if (rawPath.isEmpty()) {
            // The error type alone would not show when the refusal came; the empty request list
            // proves that it came before sending.
            QVERIFY_THROWS_EXCEPTION(ql::ArgumentError,
                                     run(callWithPathArgument(m_apis.fixture->container.get(), call, argument)));
            QVERIFY(m_apis.us->requests().isEmpty());
            return;
        }
        try {
            run(callWithPathArgument(m_apis.fixture->container.get(), call, argument));
        } catch (const std::exception&) {
            // No route answers: only the path sent matters here.
        }
        // Checked after the catch, so a call that failed before sending is caught here even though
        // its exception was swallowed.
        QCOMPARE(m_apis.us->requests().size(), 1);
        QCOMPARE(m_apis.us->requests().last().rawPath, rawPath);
    }

    // The key is full of characters that have a meaning in a query. A bare '+' would be read as a
    // space by a form decoder, so it must go out as %2B, '/' as %2F and '=' as %3D.
    void singleSignOnKeyArrivesUnchanged()
    {
        m_apis.us->on("POST", "/api/v2/ssoAuthorize", Reply::json(200, ql::test::signInJson(u"sso-1"_s, "3", u"1"_s)));
        run(m_apis.fixture->container->read(qlUserApiProvider)->ssoLogin(u"k+y/z=="_s));
        const auto request = m_apis.us->requests().last();
        QCOMPARE(request.rawQuery, "encryptedSsoKey=k%2By%2Fz%3D%3D"_ba);
        // Decoding the recorded query must give the key back exactly, which would catch a key
        // escaped twice.
        QCOMPARE(ql::net::decodeQuery(request.rawQuery).value(0).second, u"k+y/z=="_s);
        // The form content type is expected although the key travels in the query.
        QCOMPARE(request.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
        // A successful sign-in makes the account named in the reply the current one.
        QCOMPARE(m_apis.fixture->cache()->currentIndividualAccountId(), u"sso-1"_s);
    }

    void registrationLinkSendsItsQueryInOrder()
    {
        m_apis.us->on("GET", "/api/v2/autoSignUp", Reply::json(200, ql::test::signInJson(u"auto-1"_s, "3", u"1"_s)));
        run(m_apis.fixture->container->read(qlUserApiProvider)->autoSignUp(u"3"_s, u"c 4"_s, u"1700000000"_s, u"k&x"_s));
        // The space in "c 4" is sent as %20, and the '&' in "k&x" as %26; unescaped, it would end
        // the key after "k" and begin another parameter.
        QCOMPARE(m_apis.us->requests().last().rawQuery, "organizationId=3&contactId=c%204&time=1700000000&key=k%26x"_ba);
        QCOMPARE(m_apis.fixture->cache()->currentIndividualAccountId(), u"auto-1"_s);
    }

    // Signs in two accounts and signs out the second, to see that the first one survives and takes
    // over.
    void logoutRemovesExactlyTheSignedOutAccount()
    {
        auto api = m_apis.fixture->container->read(qlUserApiProvider);
        // The replies are served in turn: the first login becomes a-1, the second a-2.
        m_apis.us->on("POST", "/api/v2/authorizations/oauth2/token",
                      {Reply::json(200, ql::test::signInJson(u"a-1"_s, "1", u"1"_s)),
                       Reply::json(200, ql::test::signInJson(u"a-2"_s, "1", u"1"_s))});
        run(api->login(u"one"_s, u"pw-secret-1"_s, u"1"_s));
        run(api->login(u"two"_s, u"pw-secret-2"_s, u"1"_s));
        m_apis.us->on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, "{\"individualAccountId\":\"a-2\"}"));
        QCOMPARE(run(api->logout()).individualAccountId, u"a-2"_s);
        // The logout must be sent as the current account, which is the one signed in last; its
        // client id comes from authorizationJson as "client-" and the account.
        QCOMPARE(m_apis.us->requests().last().header("Client-Id"), "client-a-2"_ba);
        // One account is left, it is now the current one, and it still has its authorization, so
        // it can go on making calls.
        const auto accounts = m_apis.fixture->cache()->getAllAccountAuthorizations();
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(m_apis.fixture->cache()->currentIndividualAccountId(), u"a-1"_s);
        QVERIFY(m_apis.fixture->cache()->currentAccount().authorization);
    }

    // Two replies with status 200 that hold no object: first an array, then an empty body. Both
    // must end in a TypeError rather than in a contact with default members.
    void replyThatIsNoObjectFails()
    {
        m_apis.us->on("GET", "/api/v2/contacts/me", {Reply::json(200, "[]"), Reply {200}});
        auto api = m_apis.fixture->container->read(qlUserApiProvider);
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(api->getMyContact()));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(api->getMyContact()));
    }

    // Without a device the deviceId parameter is left out altogether, not sent empty; the order of
    // the others stays the same.
    void chatListQuery_data()
    {
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("no device yet") << false << "limit=50&page=1&filtered=true&publicKey=K%2B%2F%3D"_ba;
        QTest::newRow("registered device") << true << "limit=50&page=1&filtered=true&deviceId=dev-1&publicKey=K%2B%2F%3D"_ba;
    }

    void chatListQuery()
    {
        QFETCH(bool, withDevice);
        QFETCH(QByteArray, query);
        m_apis.us->on("GET", "/api/v2/secure-chats/chats", Reply::json(200, kPage));
        const auto page = run(m_apis.fixture->container->read(qlSecureMessagingApiProvider)
                                  ->getChats(withDevice ? std::optional(u"dev-1"_s) : std::nullopt, true, 50, 1, u"K+/="_s));
        QCOMPARE(page.content.size(), 1);
        QCOMPARE(page.content[0].contextString, u"ctx-1"_s);
        QCOMPARE(m_apis.us->requests().last().rawQuery, query);
    }

    // Goes through the chat calls one by one, checking the exact body, query or path sent and how
    // the reply is read.
    void chatEndpoints()
    {
        auto chat = m_apis.fixture->container->read(qlSecureMessagingApiProvider);
        // Three replies in turn for the same call: the number 1 is read, while an empty body and
        // the text "1" are refused, so a number in quotes does not count as one.
        m_apis.us->on("POST", "/api/v2/secure-chats/chats/ctx%2Fx/leave",
                      {Reply::json(200, "1"), Reply {200}, Reply::json(200, "\"1\"")}, FakeApiServer::PathMatch::Raw);
        QCOMPARE(run(chat->leaveChat(u"ctx/x"_s)), 1);
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(chat->leaveChat(u"ctx/x"_s)));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(chat->leaveChat(u"ctx/x"_s)));

        m_apis.us->on("GET", "/api/v2/secure-chats/contacts",
                      Reply::json(200, "{\"pageSize\":500,\"totalPageCount\":1,\"pageNo\":1,\"resultTimestamp\":1700000000000}"));
        run(chat->getContacts(500));
        // The caller gives just the limit; page 1 and since 0 are filled in by the call.
        QCOMPARE(m_apis.us->requests().last().rawQuery, "limit=500&page=1&since=0"_ba);

        m_apis.us->on("POST", "/api/v2/secure-chats/chats/me", Reply::json(200, "[]"));
        QVERIFY(run(chat->getUnreadMessages(QLUnreadMessagesBody {{u"ctx-1"_s}})).isEmpty());
        QCOMPARE(m_apis.us->requests().last().body, "{\"chatContextStrings\":[\"ctx-1\"]}"_ba);
        QCOMPARE(m_apis.us->requests().last().header("Content-Type"), "application/json"_ba);

        m_apis.us->on("GET", "/api/v2/secure-chats/receipts/m-1",
                      Reply::json(200, "[{\"messageId\":\"m-1\",\"contactId\":3},{\"messageId\":\"m-1\",\"contactId\":1},"
                                       "{\"messageId\":\"m-1\",\"contactId\":2}]"));
        // The receipts keep the order of the reply: the contact ids 3, 1 and 2 are held as text,
        // so joining them gives "312", not the sum 6.
        const auto receipts = run(chat->getMessageReceipts(u"m-1"_s));
        QCOMPARE(receipts.size(), 3);
        QCOMPARE(receipts[0].contactId + receipts[1].contactId + receipts[2].contactId, u"312"_s);

        // In the path the device id's space is escaped as %20, while the JSON body below carries
        // "dev 1" unchanged.
        m_apis.us->on(
            "PUT", "/api/v2/secure-chats/devices/dev%201",
            Reply::json(200, "{\"contactId\":5,\"authKey\":\"ak\",\"deviceId\":\"dev 1\",\"description\":\"macos-dev 1\"}"),
            FakeApiServer::PathMatch::Raw);
        run(chat->registerDevice(QLRegisterChatDeviceBody {u"dev 1"_s, u"macos-dev 1"_s, u"pk"_s}, u"dev 1"_s));
        QCOMPARE(m_apis.us->requests().last().body,
                 "{\"deviceId\":\"dev 1\",\"description\":\"macos-dev 1\",\"publicKey\":\"pk\"}"_ba);

        m_apis.us->on(
            "PATCH", "/api/v2/secure-chats/chats/invitations/ctx-1",
            Reply::json(200,
                        "{\"contactIds\":[4],\"displayName\":\"T\",\"chatType\":\"DIRECTORY\",\"contextString\":\"ctx-1\"}"));
        // The changes are passed as free JSON, and the body must hold exactly the keys given, with
        // nothing added for those left out.
        ql::json::Json changes = ql::json::parse("{\"chatType\":\"DIRECTORY\",\"contactsToAdd\":[4]}");
        QCOMPARE(run(chat->patchChatInvites(u"ctx-1"_s, changes)).contextString, u"ctx-1"_s);
        QCOMPARE(m_apis.us->requests().last().body, "{\"chatType\":\"DIRECTORY\",\"contactsToAdd\":[4]}"_ba);
    }

    // A region change does not alter an API object that is already held: the container gives a new
    // object with the eu address, and the old one keeps pointing at us.
    void apiObjectsFollowTheEnvironment()
    {
        auto& container = *m_apis.fixture->container;
        auto before = container.read(qlSecureMessagingApiProvider);
        container.notifier(qLDovrennaApiConfigProvider)->setRegion(QLRegion::eu);
        auto after = container.read(qlSecureMessagingApiProvider);
        QVERIFY(before != after);
        QCOMPARE(after->baseUrl(), m_apis.eu->origin() + u"/api/v2/secure-chats"_s);
        QCOMPARE(before->baseUrl(), m_apis.us->origin() + u"/api/v2/secure-chats"_s); // a call under way keeps its address
    }

    // The standalone fake server's sample answers serve every call of the API classes.
    void sampleDataServesEveryEndpoint()
    {
        // The sample routes exist on the us server alone, so the replies used below must leave the
        // region at us; a switch to eu would meet a server without routes.
        QString error;
        QVERIFY2(ql::test::addSampleRoutes(*m_apis.us, &error), qPrintable(error));
        auto& container = *m_apis.fixture->container;
        const auto user = container.read(qlUserApiProvider);
        runOrFail(__LINE__, container.read(qlOrgApiProvider)->getCompanyInfoByCode(u"DEMO"_s));
        // Comes ahead of the calls that act for a member, which need the signed-in account; the
        // logout stands last for the same reason.
        runOrFail(__LINE__, user->login(u"demo"_s, u"pw-secret-1"_s, u"1"_s));
        QCOMPARE(m_apis.fixture->cache()->currentAccount().organizationId, u"1"_s);
        runOrFail(__LINE__, user->ssoLogin(u"key"_s));
        runOrFail(__LINE__, user->autoSignUp(u"1"_s, u"2"_s, u"3"_s, u"4"_s));
        runOrFail(__LINE__, user->getMyContact());
        runOrFail(__LINE__, user->refreshToken());
        QCOMPARE(runOrFail(__LINE__, container.read(qlOrgApiProvider)->getOrganizationSettings()).organizationName,
                 u"Demo Organisation"_s);
        runOrFail(__LINE__, container.read(qlMessagesApiProvider)->getIncidentDetail(u"1"_s));

        // The sample's chat server answers as the signed-in member "demo".
        const auto chat = container.read(qlSecureMessagingApiProvider);
        // 32 equal bytes stand in for a key, giving 44 characters of Base64. The register, list
        // and join calls pass the same text along with the same device id.
        const QString publicKey = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        // The device is registered before the chats are listed and joined with its id. The contact
        // id in the reply shows which member the chat server takes the caller for.
        QCOMPARE(runOrFail(__LINE__, chat->registerDevice(
                                         QLRegisterChatDeviceBody {u"fake-device-0001"_s, u"macos-fake-device-0001"_s, publicKey},
                                         u"fake-device-0001"_s))
                     .contactId,
                 u"1001"_s);
        QCOMPARE(runOrFail(__LINE__, chat->getChats(u"fake-device-0001"_s, true, 50, 1, publicKey)).content.size(), 2);
        runOrFail(__LINE__, chat->joinChat(QLJoinChatBody {u"Demo team"_s, u"fake-device-0001"_s, publicKey}, u"ctx-demo-1"_s));
        runOrFail(__LINE__, chat->patchChatName(QLPatchChatName {std::nullopt, u"Renamed team"_s}, u"ctx-demo-1"_s));
        runOrFail(__LINE__, chat->createDirectoryChat(QLCreateChatInvite {{1003}, u"Demo team"_s}));
        // Adds a member to the chat that was joined above; the chat is left again further down, so
        // the calls on it must stay ahead of that step.
        runOrFail(__LINE__, chat->patchChatInvites(u"ctx-demo-1"_s,
                                                   ql::json::parse("{\"chatType\":\"DIRECTORY\",\"contactsToAdd\":[1004]}")));
        QCOMPARE(runOrFail(__LINE__, chat->getUnreadMessages(QLUnreadMessagesBody {{u"ctx-demo-1"_s}})).size(), 1);
        QCOMPARE(runOrFail(__LINE__, chat->leaveChat(u"ctx-demo-1"_s)), 1);
        QCOMPARE(runOrFail(__LINE__, chat->getContacts(500)).active.size(), 4);
        runOrFail(__LINE__, chat->getContactDetail(u"1003"_s));
        QCOMPARE(runOrFail(__LINE__, chat->getMessageReceipts(u"msg-0001"_s)).size(), 0);
        runOrFail(__LINE__, user->logout());
    }

private:
    // Lives as long as the test object, but init() fills it and cleanup() empties it around each
    // test, so its pointers are valid only inside a test function.
    ql::test::TwoRegionApis m_apis;
};

#include "tst_api_classes.moc"

} // namespace QL_FILE_SCOPE

// A core application is enough: it provides the event loop that the network calls run on, without
// a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestApiClasses)
