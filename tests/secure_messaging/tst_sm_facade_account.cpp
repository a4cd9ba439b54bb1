// The chat facade's account operations against the kit's fake member API: organisation settings,
// chat device registration, sign-out (with its clean-up on every outcome) and the member's chat user.

#include "../rest_api/pipeline_fixture.h"
#include "../rest_api/sample_routes.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "sm_fixture.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
namespace rest = ql::rest;
using ql::test::FakeApiServer;
using ql::test::httpStatusOf;
using ql::test::Reply;
using ql::test::requestsTo;
using ql::test::run;
using ql::test::runToEnd;
using ql::test::SmFixture;

namespace {

// The id is a number and enableChatReceipt is null here; getOrgSettingsStoresTheChatSwitches
// expects the cache to hold them as the text "1" and as false.
const QByteArray kSettings = ql::test::sq("{'organizationId': 1, 'organizationName': 'Demo Organisation', "
                                          "'enableIncidentChat': true, 'enableDirectoryChat': false, "
                                          "'enableSecureChat': true, 'enableChatReceipt': null}");

// Joins the JSON by hand without escaping, so a device id with a quote or a backslash would break
// the reply. The contact id 1042 is the one the cache must give back after registration.
QByteArray chatDevice(const QString& deviceId)
{
    return "{\"contactId\": \"1042\", \"authKey\": \"auth-1\", \"deviceId\": \"" + deviceId.toUtf8()
           + "\", \"description\": \"macos-" + deviceId.toUtf8() + "\"}";
}

// A successful sign-out reply names the account the server removed, and the tests then expect that
// account's record to be gone. The failure rows answer with "{}" or nothing, and there the record
// stays.
QByteArray logoutReply(const QString& account)
{
    return "{\"individualAccountId\": \"" + account.toUtf8() + "\"}";
}

/// The "Authorization" header the account's token gives.
QByteArray tokenOf(const QString& account, const QByteArray& org)
{
    // Calls signIn again with the arguments signInAs uses, so the comparison holds only while
    // signIn gives the same token for the same account and organisation.
    return "token " + ql::test::signIn(account, org, account).accessToken.value.toUtf8();
}

} // namespace

// Each test signs in through signInAs, sets the server's replies, runs one facade operation and
// then checks four places: the recorded requests, the account store, the chat cache and the log.
// The routes must be set before the operation runs, as the fake server answers during it.
class TestFacadeAccount : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no request,
    // account or cached record passes from one row to the next. If a check in here fails, the test
    // function is not run.
    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        // The fixture takes a plain pointer to the server, so the server has to exist and be
        // started first.
        m_fx = std::make_unique<SmFixture>(m_server.get());
    }

    void cleanup()
    {
        // The fixture goes first because it holds a plain pointer to the server.
        m_fx.reset();
        m_server.reset();
    }

    void getOrgSettingsStoresTheChatSwitches()
    {
        signInAs(u"acc-1"_s, "1");
        m_server->on("POST", "/api/v2/organizations/settings", Reply::json(200, kSettings));

        const rest::QLOrganizationSettingsDto settings = run(m_fx->facade()->getOrgSettings());

        QCOMPARE(m_server->requests().size(), 1);
        const auto& request = m_server->requests().first();
        QCOMPARE(request.method, "POST"_ba);
        QCOMPARE(request.rawTarget, "/api/v2/organizations/settings"_ba);
        // The operation is a POST that carries no body; the organisation is told only by the token
        // in the header.
        QVERIFY(request.body.isEmpty());
        QCOMPARE(request.header("Authorization"), tokenOf(u"acc-1"_s, "1"));
        QCOMPARE(settings.organizationName, std::optional(u"Demo Organisation"_s));
        const auto stored = m_fx->cache()->getCurrentOrganizationSettings();
        QVERIFY(stored);
        QCOMPARE(stored->organizationId, u"1"_s);
        // The stored copy keeps the switches apart: true stays true, false stays false, and the
        // null receipt switch is stored as false, not as a missing value.
        QCOMPARE(stored->enableSecureChat, std::optional(true));
        QCOMPARE(stored->enableDirectoryChat, std::optional(false));
        QCOMPARE(stored->enableChatReceipt, std::optional(false));
    }

    void getOrgSettingsFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("server error") << 500 << "{}"_ba << u"HttpFailure"_s;
        // The 404 row has an empty body, so the status alone must be enough to give HttpFailure
        // without any JSON to read.
        QTest::newRow("unknown route") << 404 << QByteArray() << u"HttpFailure"_s;
        QTest::newRow("not an object") << 200 << "[]"_ba << u"TypeError"_s;
        // The id must arrive as a number: the text '1' is refused with TypeError, although the
        // cache itself keeps the id as text.
        QTest::newRow("organisation id as text") << 200 << ql::test::sq("{'organizationId': '1'}") << u"TypeError"_s;
    }

    void getOrgSettingsFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        signInAs(u"acc-1"_s, "1");
        m_server->on("POST", "/api/v2/organizations/settings", Reply::json(status, body));

        // runToEnd leaves the failure in the outcome for the checks below, where run would be used
        // for a call that is expected to succeed.
        const auto outcome = runToEnd(m_fx->facade()->getOrgSettings());

        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        // The rows with status 200 fail while the body is read, so they have no HTTP status to
        // compare and are checked by the type of the failure instead.
        if (failure == u"HttpFailure"_s)
            QCOMPARE(httpStatusOf(outcome->failure), std::optional(status));
        else
            QVERIFY(ql::test::failureAs<ql::TypeError>(*outcome));
        // The fixture is new for each row, so settings found here could only come from the failed
        // call.
        QVERIFY(!m_fx->cache()->getCurrentOrganizationSettings());
        QVERIFY(m_fx->log->linesAt(ql::LogLevel::Error).isEmpty());
    }

    void registerDeviceSendsThePublicKeyAndKeepsTheReply_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << u"dev-1"_s << "/api/v2/secure-chats/devices/dev-1"_ba;
        // The id a/b c?d has to stay one path segment: the slash becomes %2F, the space %20 and
        // the question mark %3F. Unescaped, the slash would split the path and the question mark
        // would start a query.
        QTest::newRow("one segment") << u"a/b c?d"_s << "/api/v2/secure-chats/devices/a%2Fb%20c%3Fd"_ba;
    }

    void registerDeviceSendsThePublicKeyAndKeepsTheReply()
    {
        QFETCH(QString, deviceId);
        QFETCH(QByteArray, target);
        signInAs(u"acc-1"_s, "1");
        // Matches the target as it was sent, still escaped, so that %2F is not taken for a path
        // separator.
        m_server->on("PUT", target, Reply::json(200, chatDevice(deviceId)), FakeApiServer::PathMatch::Raw);

        const rest::QLRegisterChatDeviceDto device = run(m_fx->facade()->registerDevice(deviceId));

        QCOMPARE(m_server->requests().size(), 1);
        const auto& request = m_server->requests().first();
        QCOMPARE(request.method, "PUT"_ba);
        QCOMPARE(request.rawTarget, target);
        QCOMPARE(request.header("Authorization"), tokenOf(u"acc-1"_s, "1"));
        // The key pair made on first use is the stored one.
        const QByteArray publicKey = m_fx->storedPublicKey().toBase64();
        // Both sides are parsed and dumped again, so spacing in the body does not matter while an
        // extra, missing or changed key still fails the comparison.
        QCOMPARE(json::dump(json::parse(request.body)),
                 json::dump(json::parse("{\"deviceId\": \"" + deviceId.toUtf8() + "\", \"description\": \"macos-"
                                        + deviceId.toUtf8() + "\", \"publicKey\": \"" + publicKey + "\"}")));
        QCOMPARE(device.deviceId, deviceId);
        // The cache must hold the very record the caller got, and the contact id is read from that
        // same reply.
        QCOMPARE(m_fx->cache()->device(), std::optional(device));
        QCOMPARE(m_fx->cache()->contactId(), std::optional(u"1042"_s));
        // Registering asks the session for its key sets exactly once; logoutOfTheCurrentAccount
        // counts on this call coming first in its list.
        QCOMPARE(m_fx->sessionParts->calls, QStringList {u"refreshKeySets"_s});

        // The record outlives the process.
        m_fx->start();
        m_fx->initialize();
        // Read after the fixture was started and initialised anew, so the device must have come
        // from storage.
        QCOMPARE(m_fx->cache()->device(), std::optional(device));
    }

    void registerDeviceFailures_data()
    {
        QTest::addColumn<QString>("deviceId");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::newRow("server error") << u"dev-1"_s << QByteArray() << 1;
        QTest::newRow("reply without contact id") << u"dev-1"_s << ql::test::sq("{'authKey': 'a'}") << 1;
        // An id of ".." would be a parent step in the path, which escaping cannot hide as dots are
        // not escaped. It is refused before anything is sent, hence no requests.
        QTest::newRow("dot-dot id") << u".."_s << QByteArray() << 0;
    }

    // A failure reaches the caller unlogged and stores nothing.
    void registerDeviceFailures()
    {
        QFETCH(QString, deviceId);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        signInAs(u"acc-1"_s, "1");
        // An empty body stands for the 500 reply, any other body goes out with 200. The dot-dot
        // row sets this route too but must never reach it.
        m_server->on("PUT", "/api/v2/secure-chats/devices/dev-1", Reply::json(body.isEmpty() ? 500 : 200, body));

        const auto outcome = runToEnd(m_fx->facade()->registerDevice(deviceId));

        QVERIFY(outcome->failure);
        QCOMPARE(m_server->requests().size(), requests);
        QVERIFY(!m_fx->cache()->device());
        // Without a stored device there must be no refresh of the key sets either.
        QVERIFY(m_fx->sessionParts->calls.isEmpty());
        QVERIFY(m_fx->log->linesAt(ql::LogLevel::Error).isEmpty());
    }

    void logoutOfTheCurrentAccount()
    {
        signInAs(u"acc-1"_s, "1");
        // Gives the sign-out a stored device to clear; without it the check for an empty device
        // below would prove nothing.
        registerChatDevice();
        m_server->on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, logoutReply(u"acc-1"_s)));
        // Read before the sign-out and kept, so the flag checked afterwards belongs to the
        // interceptor that was there while it ran.
        auto interceptor = m_fx->container->read(rest::qlInterceptorProvider);

        run(m_fx->facade()->logout(u"acc-1"_s));

        // The registration's PUT is recorded as well, so the sign-out request is picked by its
        // path.
        const auto deletes = requestsTo(*m_server, u"/api/v2/authorizations/logout"_s);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().method, "DELETE"_ba);
        QCOMPARE(deletes.first().header("Authorization"), tokenOf(u"acc-1"_s, "1"));
        QVERIFY(m_fx->accounts()->getAllAccountAuthorizations().isEmpty());
        QVERIFY(!m_fx->cache()->device());
        QVERIFY(interceptor->loggedOutNotifier().value());
        // The whole list is compared, so order counts: refreshKeySets comes from the registration,
        // then the sign-out ends the chat work before it invalidates the chat state.
        QCOMPARE(m_fx->sessionParts->calls, (QStringList {u"refreshKeySets"_s, u"endChatWork"_s, u"invalidateChatState"_s}));
        QVERIFY(m_fx->log->linesAt(ql::LogLevel::Error).isEmpty());
    }

    // The account being signed out is no longer the current one: the request still carries its token,
    // and the current account keeps its place and its authorization.
    void logoutOfAnotherAccount()
    {
        // The account signed in last is the current one, so acc-2 goes first and acc-1 takes its
        // place.
        signInAs(u"acc-2"_s, "2");
        signInAs(u"acc-1"_s, "1");
        m_server->on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, logoutReply(u"acc-2"_s)));

        run(m_fx->facade()->logout(u"acc-2"_s));

        const auto deletes = requestsTo(*m_server, u"/api/v2/authorizations/logout"_s);
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().header("Authorization"), tokenOf(u"acc-2"_s, "2"));
        // The client id must come from the account being signed out as well, not only the token; a
        // mix of the two accounts would show here.
        QCOMPARE(deletes.first().header("Client-Id"), "client-acc-2"_ba);
        const auto stored = m_fx->accounts()->getAllAccountAuthorizations();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().id(), std::optional(u"acc-1"_s));
        QCOMPARE(m_fx->accounts()->currentAccount().id(), std::optional(u"acc-1"_s));
        QVERIFY(m_fx->accounts()->currentAccount().authorization);
    }

    void logoutFailures_data()
    {
        QTest::addColumn<bool>("current");
        // Status 0 stands for a connection closed without a reply.
        QTest::addColumn<int>("status");
        QTest::newRow("current account, server error") << true << 500;
        QTest::newRow("current account, bad request") << true << 400;
        QTest::newRow("other account, server error") << false << 500;
        QTest::newRow("other account, unauthorised") << false << 401;
        QTest::newRow("current account, connection closed") << true << 0;
    }

    // Whatever the server answers, the chat cache is emptied, the account's authorization stripped (its
    // record stays, as the server did not name it), the logged-out flag raised; then the failure.
    void logoutFailures()
    {
        QFETCH(bool, current);
        QFETCH(int, status);
        // Every row signs out acc-2. It is the current account when it is alone; when "current" is
        // false, acc-1 signs in after it and becomes current.
        signInAs(u"acc-2"_s, "2");
        if (!current)
            signInAs(u"acc-1"_s, "1");
        registerChatDevice();
        if (status == 0)
            m_server->on("DELETE", "/api/v2/authorizations/logout", ql::test::Action::close());
        else
            m_server->on("DELETE", "/api/v2/authorizations/logout", Reply::json(status, "{}"));
        auto interceptor = m_fx->container->read(rest::qlInterceptorProvider);

        const auto outcome = runToEnd(m_fx->facade()->logout(u"acc-2"_s));

        QVERIFY(outcome->done);
        QVERIFY(ql::test::failureAs<rest::HttpFailure>(*outcome));
        // A closed connection still gives HttpFailure, but one without a status.
        QCOMPARE(httpStatusOf(outcome->failure), status ? std::optional(status) : std::nullopt);
        // An unauthorised reply for another account is not answered with the current account's refresh.
        QVERIFY(requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).isEmpty());
        QVERIFY(!m_fx->cache()->device());
        QVERIFY(interceptor->loggedOutNotifier().value());
        QVERIFY(m_fx->sessionParts->calls.contains(u"invalidateChatState"_s));
        const auto stored = m_fx->accounts()->getAllAccountAuthorizations();
        // No record is removed: one is left when acc-2 was alone, two when acc-1 had signed in as
        // well.
        QCOMPARE(stored.size(), current ? 1 : 2);
        for (const auto& account : stored) {
            // acc-2 belongs to organisation 2, which tells its record from that of acc-1. Only
            // that record may have lost its authorization.
            const bool signedOut = account.organizationId == u"2"_s;
            QCOMPARE(bool(account.authorization), !signedOut);
        }
        if (!current)
            QCOMPARE(m_fx->accounts()->currentAccount().id(), std::optional(u"acc-1"_s));
        const QStringList errors = m_fx->log->linesAt(ql::LogLevel::Error);
        // One failed sign-out gives one error line, whatever the clean-up did after it.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(u"[QLSecureMessaging]  logout"_s), qPrintable(errors.first()));
    }

    // Without a named account the current one signs out; once the server removed it, the account that
    // became current keeps its authorization.
    void logoutWithoutAnAccountNamesTheCurrentOne()
    {
        signInAs(u"acc-2"_s, "2");
        signInAs(u"acc-1"_s, "1");
        m_server->on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, logoutReply(u"acc-1"_s)));

        run(m_fx->facade()->logout(std::nullopt));

        QCOMPARE(requestsTo(*m_server, u"/api/v2/authorizations/logout"_s).first().header("Authorization"),
                 tokenOf(u"acc-1"_s, "1"));
        // The reply names acc-1, so its record goes and acc-2, the one left, moves up. Its
        // authorization must not be stripped by the clean-up that follows.
        QCOMPARE(m_fx->accounts()->currentAccount().id(), std::optional(u"acc-2"_s));
        QVERIFY(m_fx->accounts()->currentAccount().authorization);
    }

    // The standalone fake server's sample data answers the same calls.
    void sampleDataServesTheAccountOperations()
    {
        QString error;
        ql::test::FakeChatServer* chat = nullptr;
        // Sets the routes on this server and hands back its chat part through the last argument,
        // which is needed to make the token known below.
        QVERIFY2(ql::test::addSampleRoutes(*m_server, &error, &chat), qPrintable(error));
        signInAs(u"fake-account-0001"_s, "1");
        // The chat part must know the same token that signInAs stored, so it is built with the
        // same arguments and added before the first call.
        chat->addAccessToken(u"demo"_s, ql::test::signIn(u"fake-account-0001"_s, "1", u"fake-account-0001"_s).accessToken.value);

        QCOMPARE(run(m_fx->facade()->getOrgSettings()).enableSecureChat, true);
        QCOMPARE(run(m_fx->facade()->registerDevice(u"fake-device-0001"_s)).contactId, u"1001"_s);
        run(m_fx->facade()->logout(u"fake-account-0001"_s));
        QVERIFY(m_fx->accounts()->getAllAccountAuthorizations().isEmpty());
    }

    void chatUser()
    {
        QCOMPARE(m_fx->container->read(qlChatUserProvider), ChatUser {});
        // An empty user writes only its id and its groups; the names and the metadata's flag leave
        // no keys behind.
        QCOMPARE(json::dump(ChatUser {}.toJson()), "{\"id\":\"\",\"metadata\":{\"groups\":[]}}"_ba);

        signInAs(u"acc-1"_s, "1");
        run(m_fx->accounts()->saveMe(rest::QLMyContactDto {u"acc-1"_s, u"1042"_s, u"Ada"_s, u"Byron"_s, u"Active"_s, {}}));
        // Built from the account at its first read; the contact's change reaches it once invalidated.
        QCOMPARE(m_fx->container->read(qlChatUserProvider), ChatUser {});
        m_fx->container->invalidate(qlChatUserProvider);
        const ChatUser me = m_fx->container->read(qlChatUserProvider);
        // The chat user's id is the contact id 1042, not the account id acc-1, and the flag in the
        // metadata is now true.
        QCOMPARE(me, (ChatUser {u"1042"_s, u"Ada"_s, u"Byron"_s, ChatUserMetadata {true, QList<QString> {}}}));

        // Sign-out drops it.
        m_server->on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, logoutReply(u"acc-1"_s)));
        run(m_fx->facade()->logout(u"acc-1"_s));
        // No invalidate is called here: the sign-out itself must have made the provider build its
        // value again.
        QCOMPARE(m_fx->container->read(qlChatUserProvider), ChatUser {});
    }

private:
    // Stores an authorization and makes its account the current one. Tests with two accounts
    // depend on this: the last call decides who is current. The fixture is initialised after the
    // save, so that it starts with the account in place.
    void signInAs(const QString& account, const QByteArray& org)
    {
        auto store = m_fx->accounts();
        run(store->init());
        run(store->saveAuthorization(ql::test::signIn(account, org, account), rest::QLRegion::us));
        m_fx->initialize();
    }

    // Needs a signed-in account, so call signInAs first. A failed check in here marks the test as
    // failed but returns only from this helper; the calling test goes on.
    void registerChatDevice()
    {
        m_server->on("PUT", "/api/v2/secure-chats/devices/dev-1", Reply::json(200, chatDevice(u"dev-1"_s)));
        run(m_fx->facade()->registerDevice(u"dev-1"_s));
        QVERIFY(m_fx->cache()->device());
    }

    // Declared before the fixture, so that it is also destroyed after it.
    std::unique_ptr<FakeApiServer> m_server;
    std::unique_ptr<SmFixture> m_fx;
};

#include "tst_sm_facade_account.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFacadeAccount)
