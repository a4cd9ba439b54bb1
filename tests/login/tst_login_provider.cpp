// The sign-in requests of the login screens against the fake member API, over a real session: the
// password sign-in with the automatic-login rule, single sign-on and the sign-up by registration link.

#include "../channels/capture_stdout.h"
#include "../rest_api/sample_routes.h"
#include "login_world.h"

#include "core/device_management/device_management_providers.h"
#include "kit/fake_api_server.h"
#include "kit/patience.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ui/mobile/login/login_provider.h"
#include "ui/mobile/login/login_rules.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::login;
using ql::test::Action;
using ql::test::FakeApiServer;
using ql::test::LoginWorld;
using ql::test::Reply;
using ql::test::LoginWorld;
using Json = nlohmann::ordered_json;

namespace {

// The number inside this body, 11022, is what an automatic sign-in failure reports; a plain HTTP
// failure reports the reply's status instead. Served with status 400, the same body therefore
// gives "automatic 11022" or "http 400", depending on the automatic-login flag.
const QByteArray kWrongPassword = R"({"error":{"code":11022,"message":"Invalid credentials"}})";

// A coroutine task can't be copied, so it is taken by value and moved into the runner, which hands
// back the state the task ends with.
AuthorizationState finalState(QCoro::Task<AuthorizationState> task)
{
    return test::run(std::move(task));
}

/// "automatic <code>" for an AutomaticLoginException, "http <status>" for an HTTP-client failure, "ok".
QString outcome(const AuthorizationState& state)
{
    if (state.isSuccess())
        return u"ok"_s;
    // Success and error are sorted out first, because the rethrow below needs a stored exception.
    // A state that is still idle or loading gets its own text instead of reaching it.
    if (!state.isError())
        return u"not ended"_s;
    // Rethrowing recovers the concrete type of the stored exception. The word in front of the
    // number then tells which type it was, so one string comparison in a test checks type and
    // number together.
    try {
        std::rethrow_exception(state.failure().error);
    } catch (const AutomaticLoginException& automatic) {
        // The suffix separates two failures that share code -1: a closed connection prints
        // "automatic -1 no reply", any other failure without a code "automatic -1".
        return u"automatic %1%2"_s.arg(automatic.code()).arg(automatic.noReply() ? u" no reply"_s : QString());
    } catch (const rest::HttpFailure& failure) {
        // A failure without a response has no status to read, so it prints as "http 0".
        return u"http %1"_s.arg(failure.response() ? failure.response()->statusCode : 0);
    } catch (...) {
        return u"other"_s;
    }
}

} // namespace

// Tests that talk to the server build their LoginWorld as a local, so a reply set with on() and a
// session signed in there last for one function call, which for a data-driven test means one row.
class TestLoginProvider : public QObject {
    Q_OBJECT

private slots:
    // The password holds the form's own separators. Sent raw, "+" would be read as a blank and "&"
    // would start a new field, so p+&=1 has to arrive as p%2B%26%3D1. The comparison of the whole
    // body fixes the order of the fields too.
    void passwordSignInSendsTheFormOnce()
    {
        LoginWorld world;
        const auto notifier = world.container().notifier(loginProvider);
        const auto state = finalState(notifier->login(u"demo.user"_s, u"p+&=1"_s, u"fake-org-0001"_s));
        QCOMPARE(outcome(state), u"ok"_s);
        // The state returned by the task and the one kept by the provider must agree, since
        // screens can watch either.
        QCOMPARE(world.container().read(loginProvider), state);
        const auto tokens = LoginWorld::to(world.us, u"/api/v2/authorizations/oauth2/token"_s);
        // Comes before the indexing: QCOMPARE leaves the function on a mismatch, so tokens[0] is
        // not touched when the list is empty.
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens[0].body, QByteArray("grant_type=password&username=demo.user&password=p%2B%26%3D1"
                                            "&organizationId=fake-org-0001"));
        QVERIFY(world.session->isLoggedIn());
    }

    // Only the first attempt of a run that started with managed values can fail as the automatic one;
    // every attempt ends the automatic sign-in.
    void automaticLoginFlagOverSuccessiveAttempts_data()
    {
        QTest::addColumn<Json>("managed");
        QTest::addColumn<bool>("flagAtStart");
        QTest::addColumn<QStringList>("outcomes");
        const Json userPass = {{"username", "demo.user"}, {"password", "pw"}};
        // The list holds one outcome per attempt. Here the first attempt uses up the flag and
        // fails as automatic; the second gets the same reply but ends as a plain HTTP failure.
        QTest::newRow("managed user name and password") << userPass << true << QStringList {u"automatic 11022"_s, u"http 400"_s};
        QTest::newRow("managed single sign-on only")
            << Json {{"isSSO", true}} << true << QStringList {u"automatic 11022"_s, u"http 400"_s};
        // A user name without a password is not enough to sign in unattended, so the flag is down
        // from the start and both attempts fail as plain HTTP failures.
        QTest::newRow("managed user name alone")
            << Json {{"username", "demo.user"}} << false << QStringList {u"http 400"_s, u"http 400"_s};
        QTest::newRow("nothing managed") << Json::object() << false << QStringList {u"http 400"_s, u"http 400"_s};
    }
    void automaticLoginFlagOverSuccessiveAttempts()
    {
        QFETCH(Json, managed);
        QFETCH(bool, flagAtStart);
        QFETCH(QStringList, outcomes);
        LoginWorld world(managed);
        // Both attempts get the same refusal, so a difference between their outcomes can only come
        // from the flag.
        world.us.on("POST", "/api/v2/authorizations/oauth2/token", Reply::json(400, kWrongPassword));
        QCOMPARE(world.autoLoginFlag(), flagAtStart);
        const auto notifier = world.container().notifier(loginProvider);
        QStringList got;
        for (int attempt = 0; attempt < outcomes.size(); ++attempt) {
            got << outcome(finalState(notifier->login(u"demo.user"_s, u"pw"_s, u"fake-org-0001"_s)));
            // Checked inside the loop because the flag has to be down after the first failure
            // already, not just at the end.
            QVERIFY(!world.autoLoginFlag());
        }
        QCOMPARE(got, outcomes);
        // The provider holds the latest failure: in the managed rows that is "http 400", with the
        // earlier automatic one replaced.
        QCOMPARE(outcome(world.container().read(loginProvider)), outcomes.last());
    }

    // What the automatic sign-in's dialog is built from.
    void automaticLoginFailureKinds_data()
    {
        QTest::addColumn<int>("kind"); // 0 reply, 1 closed connection
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server code") << 0 << 400 << kWrongPassword << u"automatic 11022"_s;
        QTest::newRow("code without a message") << 0 << 400 << QByteArray(R"({"error":{"code":11022}})") << u"automatic 11022"_s;
        // The code is also found at the top level of the body, not only inside "error".
        QTest::newRow("code from errorCode member")
            << 0 << 400 << QByteArray(R"({"errorCode":11053,"message":"x"})") << u"automatic 11053"_s;
        QTest::newRow("unauthorized") << 0 << 401 << QByteArray(R"({"error":{"code":401}})") << u"automatic 401"_s;
        // The body is not JSON and carries no code, so the HTTP status takes its place: 502.
        QTest::newRow("reply without a code") << 0 << 502 << QByteArray("Bad gateway") << u"automatic 502"_s;
        // Kind 1 closes the connection, so the status and body of this row go unused. With neither
        // code nor status to report, the result is -1 with the no-reply mark.
        QTest::newRow("no reply") << 1 << 0 << QByteArray() << u"automatic -1 no reply"_s;
    }
    void automaticLoginFailureKinds()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The managed user name and password raise the flag. Without them the same failures would
        // come out as "http ..." and no row would match.
        LoginWorld world(Json {{"username", "demo.user"}, {"password", "pw"}});
        world.us.on("POST", "/api/v2/authorizations/oauth2/token",
                    kind == 1 ? Action::close() : Action(Reply::json(status, body)));
        const auto notifier = world.container().notifier(loginProvider);
        QCOMPARE(outcome(finalState(notifier->login(u"demo.user"_s, u"pw"_s, u"fake-org-0001"_s))), expected);
    }

    // A refused sign-in is that sign-in's answer: no token refresh, no re-send, nobody signed out (a
    // refresh here once re-sent the refused request for ever).
    void refusedSignInIsNotRefreshed_data()
    {
        QTest::addColumn<bool>("signedInBefore");
        QTest::newRow("nobody signed in") << false;
        QTest::newRow("another account signed in") << true;
    }
    void refusedSignInIsNotRefreshed()
    {
        QFETCH(bool, signedInBefore);
        LoginWorld world;
        const auto notifier = world.container().notifier(loginProvider);
        // Has to run before the route is replaced below: this sign-in needs the default reply,
        // which accepts it, to leave a session behind.
        if (signedInBefore)
            QCOMPARE(outcome(finalState(notifier->login(u"demo.user"_s, u"pw"_s, u"fake-org-0001"_s))), u"ok"_s);
        world.us.on("POST", "/api/v2/authorizations/oauth2/token", Reply::json(401, R"({"error":{"code":401}})"));
        QCOMPARE(outcome(finalState(notifier->login(u"other.user"_s, u"pw"_s, u"fake-org-0001"_s))), u"http 401"_s);
        // One request for the refusal, plus one for the earlier sign-in if there was one. A
        // re-send would raise the count to 2 or 3.
        QCOMPARE(LoginWorld::to(world.us, u"/api/v2/authorizations/oauth2/token"_s).size(), signedInBefore ? 2 : 1);
        QVERIFY(LoginWorld::to(world.us, u"/api/v2/authorizations/token/refresh"_s).isEmpty());
        QVERIFY(!world.container().read(rest::qlInterceptorProvider)->loggedOutNotifier().value());
        // The refusal of other.user leaves the session as it was: demo.user stays signed in, and
        // without an earlier sign-in nobody is.
        QCOMPARE(world.session->isLoggedIn(), signedInBefore);
    }

    // An exception that did not come from HTTP also gets code -1, but is not marked as "no reply"
    // and keeps its own text. Code that tells the two cases apart has to ask noReply(), not
    // compare the code.
    void exceptionFromOtherFailures()
    {
        const auto fromText = AutomaticLoginException::fromObject(std::make_exception_ptr(StateError("broken")));
        QCOMPARE(fromText.code(), -1);
        QVERIFY(fromText.message()->contains(u"broken"_s));
        QVERIFY(!fromText.noReply());
    }

    // The credential reaches the server encoded exactly twice (once here, once by the request's query
    // encoding), with no body; the flag ends.
    void singleSignOnCarriesTheCredentialTwiceEncoded()
    {
        LoginWorld world(Json {{"isSSO", true}});
        const auto link = platform::AppLink::parse(u"qlmobile://x?ssoCredential=a%20b%2B%2Fc"_s);
        const auto notifier = world.container().notifier(ssoLoginProvider);
        // Traced through: the link's a%20b%2B%2Fc is read as "a b+/c", encodeSsoCredential turns
        // it back into a%20b%2B%2Fc, and the request's query encoding escapes each percent sign,
        // giving a%2520b%252B%252Fc.
        const auto state = finalState(notifier->ssoLogin(encodeSsoCredential(link->queryText(u"ssoCredential"_s))));
        QCOMPARE(outcome(state), u"ok"_s);
        const auto requests = LoginWorld::to(world.us, u"/api/v2/ssoAuthorize"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].rawTarget, QByteArray("/api/v2/ssoAuthorize?encryptedSsoKey=a%2520b%252B%252Fc"));
        QVERIFY(requests[0].body.isEmpty());
        QVERIFY(!world.autoLoginFlag());
    }

    // The flag is up here, yet the failure comes out as "http 400" and not "automatic 11002":
    // unlike the password sign-in, ssoLogin does not turn it into an AutomaticLoginException. It
    // still ends the automatic sign-in.
    void singleSignOnFailureStaysAsItIs()
    {
        LoginWorld world(Json {{"isSSO", true}});
        world.us.on("POST", "/api/v2/ssoAuthorize", Reply::json(400, R"({"error":{"code":11002}})"));
        const auto notifier = world.container().notifier(ssoLoginProvider);
        QCOMPARE(outcome(finalState(notifier->ssoLogin(u"k"_s))), u"http 400"_s);
        QVERIFY(!world.autoLoginFlag());
    }

    // The registration link's region: eu only for exactly "EU"; the key travels only in the request.
    void registrationLinkSignsUp_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("eu");
        // The region is compared with its case, so "eu" counts as no region and the sign-up goes
        // to the us server.
        QTest::newRow("eu in lower case") << u"&serverRegion=eu"_s << false;
        QTest::newRow("no region") << QString() << false;
        QTest::newRow("EU") << u"&serverRegion=EU"_s << true;
    }
    void registrationLinkSignsUp()
    {
        QFETCH(QString, region);
        QFETCH(bool, eu);
        LoginWorld world;
        const auto link = *platform::AppLink::parse(u"qlmobile://r?orgId=7&contactId=9&time=123&key=s3cr3t"_s + region);
        // Capturing starts before the provider is first read, because that read starts the sign-up
        // and its printed line.
        test::CaptureStdout output;
        const auto member = autoSignupProvider(link);
        AuthorizationState last = world.container().read(member);
        QCOMPARE(last, AuthorizationState::loading());
        // The callback copies each new state into last, which the wait below polls. An error ends
        // the wait as well, so a failed sign-up shows up as a wrong outcome instead of a timeout.
        const auto subscription = world.container().listen(member, [&](const auto&, const auto& next) { last = next; });
        QL_TRY_VERIFY(last.isSuccess() || last.isError());
        const QByteArray printed = output.take();
        QCOMPARE(outcome(last), u"ok"_s);
        QVERIFY(printed.contains("Auto Signup Uri Query: orgId: 7, contactId: 9, time: 123\n"));
        QVERIFY(!printed.contains("s3cr3t"));
        QCOMPARE(world.session->deviceRegion(), eu ? rest::QLRegion::eu : rest::QLRegion::us);
        // The requests of both servers are added up, so the count of one also catches a sign-up
        // sent to us and eu.
        QList<test::RecordedRequest> signUps = LoginWorld::to(world.us, u"/api/v2/autoSignUp"_s);
        signUps += LoginWorld::to(world.eu, u"/api/v2/autoSignUp"_s);
        QCOMPARE(signUps.size(), 1);
        QCOMPARE(signUps[0].rawTarget, QByteArray("/api/v2/autoSignUp?organizationId=7&contactId=9&time=123&key=s3cr3t"));
        if (!eu)
            QVERIFY(LoginWorld::to(world.eu, u"/api/v2/autoSignUp"_s).isEmpty());
    }

    // The link has no time, so the provider stays idle and sends nothing. The line is still
    // printed, with an empty place after "time:".
    void incompleteRegistrationLinkStaysIdle()
    {
        LoginWorld world;
        const auto link = *platform::AppLink::parse(u"qlmobile://r?orgId=7&contactId=9&key=k"_s);
        test::CaptureStdout output;
        QCOMPARE(world.container().read(autoSignupProvider(link)), AuthorizationState::idle());
        QVERIFY(output.take().contains("Auto Signup Uri Query: orgId: 7, contactId: 9, time: \n"));
        // Lets pending events run first, so that a request queued by the read would have a chance
        // to go out before the check.
        QTest::qWait(0);
        QVERIFY(LoginWorld::to(world.us, u"/api/v2/autoSignUp"_s).isEmpty());
    }
};

#include "tst_login_provider.moc"

} // namespace QL_FILE_SCOPE

// Runs the slots under a QCoreApplication: the event loop that network and coroutines need,
// without a window system.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestLoginProvider)
