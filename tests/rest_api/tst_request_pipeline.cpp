// The member-API client and its interceptor against the fake member API: headers, sign-in replies, the
// shared token refresh, re-sending, time-outs, and the failure mapping of QLAppException.

#include "kit/hostile_input.h"
#include "pipeline_fixture.h"
#include "ql_logging/log.h"
#include "ql_rest_api/api/ql_api_request.h"
#include "ql_rest_api/api/ql_user_api.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QTcpServer>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::FakeApiServer;
using ql::test::PipelineFixture;
using ql::test::Reply;
using ql::test::run;

namespace {

// The reply body of /contacts/me in the tests that read a contact. Its firstName "Ada" is the
// value they compare to prove that a re-sent request delivered the real answer.
const QByteArray kContact = "{\"accountId\":\"acc-1\",\"contactId\":\"c-1\",\"firstName\":\"Ada\",\"lastName\":\"L\","
                            "\"status\":\"Active\"}";

// Scripts the sign-in endpoint for account acc-1 in organization 7. The tag marks the generation
// of the tokens: the default "1" stands for the sign-in and the refresh replies below use "2", so
// a test can tell from a token's value which of the two replies it came from.
void scriptSignIn(FakeApiServer& server, const QString& tag = u"1"_s)
{
    server.on("POST", "/api/v2/authorizations/oauth2/token", Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", tag)));
}

// Signs in through the real login call, so the token endpoint must be scripted first. The account
// that results is the one named in the scripted reply, not one chosen by these arguments: calling
// this twice with two scripted replies signs in two accounts.
void signInAs(PipelineFixture& fixture)
{
    run(fixture.container->read(qlUserApiProvider)->login(u"u"_s, u"pw-secret-1"_s, u"7"_s));
}

// Builds the access token of acc-1 for a tag again, to compare with headers, the cache and the
// log. This works because the same account, organization and tag give the same token here as in
// signInJson.
QString accessOf(const QString& tag)
{
    return ql::test::signIn(u"acc-1"_s, "7", tag).accessToken.value;
}

// Puts a captured failure through the application's own mapping, so the tests check the kind, code
// and message a caller would see instead of the raw transport exception.
std::shared_ptr<QLAppException> failureOf(const std::exception_ptr& failure)
{
    return QLAppException::create(failure);
}

} // namespace

// Runs the client over real local connections to a fake server that init() makes anew. A test
// scripts its routes, signs in if it needs an account, starts requests and then compares what the
// server recorded with the state of the account cache, the logged-out notifier and the captured
// log. Qt Test pairs a slot named with the suffix _data with the slot of the same name without it
// and runs the latter once per row.
class TestRequestPipeline : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so routes,
    // recorded requests and log lines start empty. The exact counts in the tests depend on that.
    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_sink = ql::test::captureLog();
    }

    // Runs after the test function has returned, so a PipelineFixture, which is a local there and
    // was given this server, is destroyed before the server is.
    void cleanup() { m_server.reset(); }

    void loginSendsTheFormAndMakesTheAccountCurrent()
    {
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        // The plus sign in the password is deliberate: in a form body a bare plus reads as a
        // blank, so it has to arrive as %2B, which the body comparison below checks.
        const QLAuthorizationDto result = run(fixture.container->read(qlUserApiProvider)->login(u"u"_s, u"p+1"_s, u"7"_s));
        QCOMPARE(result.individualAccountId, u"acc-1"_s);

        const auto request = m_server->requests().last();
        QCOMPARE(request.body, "grant_type=password&username=u&password=p%2B1&organizationId=7"_ba);
        QCOMPARE(request.header("Content-Type"), "application/x-www-form-urlencoded"_ba);
        // Sign-in has no account to speak for yet, so neither the token header nor the client id
        // may be attached to it.
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(!request.hasHeader("Client-Id"));
        QCOMPARE(fixture.cache()->currentIndividualAccountId(), u"acc-1"_s);
        QCOMPARE(fixture.cache()->currentAccount().organizationId, u"7"_s);
        QCOMPARE(fixture.cache()->getAllAccountAuthorizations().size(), 1);
        // The password and the tokens are masked in log lines from now on.
        QVERIFY(!ql::Log::redact(u"p+1 "_s + accessOf(u"1"_s)).contains(accessOf(u"1"_s)));
        // The password is checked by itself as well, because it is only three characters long and
        // must be masked wherever it stands in a line.
        QVERIFY(!ql::Log::redact(u"password p+1"_s).contains(u"p+1"_s));
    }

    // The 201 reply carries a complete, usable set of tokens, so its status alone decides. The
    // login call still ends without an exception, since run() would rethrow one, but neither the
    // account list nor the current account is written.
    void signInWithAnotherSuccessStatusIsNotStored()
    {
        PipelineFixture fixture(*m_server);
        m_server->on("POST", "/api/v2/authorizations/oauth2/token",
                     Reply::json(201, ql::test::signInJson(u"acc-1"_s, "7", u"1"_s)));
        run(fixture.container->read(qlUserApiProvider)->login(u"u"_s, u"pw-secret-1"_s, u"7"_s));
        QVERIFY(fixture.cache()->getAllAccountAuthorizations().isEmpty());
        QVERIFY(!fixture.cache()->currentAccount().authorization);
    }

    void headersGoOnlyToTheMemberApi()
    {
        // A second server on another port plays the foreign host. Both servers are reached through
        // the same client, so the difference in headers can only come from the address of the
        // request.
        FakeApiServer other;
        QVERIFY(other.start() != 0);
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        m_server->on("GET", "/api/v2/contacts/me", Reply::json(200, kContact));
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));
        other.on("GET", "/anything", Reply::json(200, "{}"));

        auto api = fixture.container->read(qlUserApiProvider);
        run(api->getMyContact()); // before sign-in
        QVERIFY(!m_server->requests().last().hasHeader("Authorization"));
        QVERIFY(!m_server->requests().last().hasHeader("Client-Id"));

        signInAs(fixture);
        const QLMyContactDto me = run(api->getMyContact());
        // After sign-in the header is the word "token", a blank and the access token, here the one
        // of tag 1 from the sign-in reply.
        QCOMPARE(m_server->requests().last().header("Authorization"), "token " + accessOf(u"1"_s).toLatin1());
        QCOMPARE(m_server->requests().last().header("Client-Id"), "client-acc-1"_ba);
        // Reading one's own contact also writes it into the cache, and both views of the account
        // must show it: the current account and its entry in the list of accounts.
        QCOMPARE(fixture.cache()->currentAccount().me, me);
        QCOMPARE(fixture.cache()->getAllAccountAuthorizations()[0].me, me);

        // Called directly, the refresh is authorized with the refresh token instead of the access
        // token, and its reply is handed to the caller. Storing new tokens is left to the refresh
        // that a 401 sets off, so the cache still holds tag 1 afterwards.
        run(api->refreshToken());
        QCOMPARE(m_server->requests().last().header("Authorization"), "token refresh-acc-1-1"_ba);
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(u"1"_s)); // not stored

        auto client = fixture.client();
        run(client->send(client->request("GET", other.origin(), u"/anything"_s)));
        QVERIFY(!other.requests().last().hasHeader("Authorization"));
        QVERIFY(!other.requests().last().hasHeader("Client-Id"));
    }

    void concurrentUnauthorizedRequestsShareOneRefresh()
    {
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        // Empties the record of requests, so that the sign-in does not count in waitForRequests()
        // below. Routes that are already scripted stay in force; the logout test relies on that.
        m_server->clear();
        // Answers are used up in order and the last one repeats. The first two requests are held
        // until the test answers them, and the third and fourth, the re-sent ones, both get the
        // contact.
        m_server->on("GET", "/api/v2/contacts/me",
                     {ql::test::Action::hold(), ql::test::Action::hold(), Reply::json(200, kContact)});
        m_server->on("GET", "/api/v2/authorizations/token/refresh", ql::test::Action::hold());

        auto api = fixture.container->read(qlUserApiProvider);
        // observe() starts the call and returns at once with an object that fills in later. Both
        // requests have to be under way before either is answered, or they could not meet in one
        // refresh.
        auto first = ql::test::observe(api->getMyContact());
        auto second = ql::test::observe(api->getMyContact());
        QVERIFY(m_server->waitForRequests(2));
        for (const auto& held : m_server->heldReplies())
            held->reply(401, {});
        // The third request is the refresh: two contact requests came before it. It is held as
        // well, which keeps the refresh open while the other 401 is handled.
        QVERIFY(m_server->waitForRequests(3));
        QTest::qWait(200); // the second 401 is in before the refresh is answered (generous: loaded CI machines)
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 1);

        // The refresh was the last request to be held, so the last held reply is its own.
        m_server->heldReplies().last()->reply(Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!first->failure && !second->failure);
        QCOMPARE(first->value->firstName, u"Ada"_s);
        QCOMPARE(second->value->firstName, u"Ada"_s);
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 1);
        const auto contacts = ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s);
        // Two refused requests and two re-sent ones make four. Entries 2 and 3 are the re-sent
        // ones and must carry the token of tag 2, since repeating the old header would only earn
        // another 401.
        QCOMPARE(contacts.size(), 4);
        QCOMPARE(contacts[2].header("Authorization"), "token " + accessOf(u"2"_s).toLatin1());
        QCOMPARE(contacts[3].header("Authorization"), "token " + accessOf(u"2"_s).toLatin1());
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(u"2"_s));
        // One such log line for two waiting requests shows that the new tokens were taken over
        // once, not once per request.
        QCOMPARE(
            m_sink->count(u"[ql_rest_api.QLInterceptor]  Refreshed Authorization Token | Expiry: 2030-05-06 07:08:09.010Z"_s), 1);
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
    }

    // A 401 that is handled only after the refresh it needed has ended (as on a busy machine, where the
    // replies of two requests sent together come in one by one) joins that refresh's outcome: sent again
    // with the new token, or failed with the refused session; never a second refresh.
    void aLateUnauthorizedJoinsTheEndedRefresh_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refreshed") << false;
        QTest::newRow("refused") << true;
    }

    void aLateUnauthorizedJoinsTheEndedRefresh()
    {
        QFETCH(bool, refused);
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        m_server->clear();
        // The first two answers are held for the two original requests. The two contacts behind
        // them serve the re-sent requests when the refresh succeeds; in the refused row they stay
        // unused.
        m_server->on(
            "GET", "/api/v2/contacts/me",
            {ql::test::Action::hold(), ql::test::Action::hold(), Reply::json(200, kContact), Reply::json(200, kContact)});
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     refused ? Reply {401} : Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));

        auto api = fixture.container->read(qlUserApiProvider);
        auto first = ql::test::observe(api->getMyContact());
        auto second = ql::test::observe(api->getMyContact());
        QVERIFY(m_server->waitForRequests(2));
        // Taken before either reply is given, so that index 1 still means the second request after
        // the first has been answered.
        const auto held = m_server->heldReplies();
        QCOMPARE(held.size(), 2);
        // Only the first request gets its 401 here. Its refresh runs to the end while the second
        // request is still waiting for a reply, which is the order of events this test is about.
        held[0]->reply(401, {});
        QVERIFY(ql::test::spinUntil([&] { return first->done; }));
        const qsizetype refreshes = ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size();
        // A refused refresh is tried three times before it counts as ended, while a successful one
        // needs a single request. The number is kept to show that the second 401 adds nothing to
        // it.
        QCOMPARE(refreshes, refused ? 3 : 1);

        held[1]->reply(401, {});
        QVERIFY(ql::test::spinUntil([&] { return second->done; }));
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), refreshes);
        if (refused) {
            QVERIFY(second->failure);
            // The late request reports the same ended session as the first one, although no
            // refresh was sent on its behalf.
            QCOMPARE(failureOf(second->failure)->kind(), QLAppException::Kind::unauthorized);
            QVERIFY(fixture.interceptor->loggedOutNotifier().value());
        } else {
            QVERIFY(!first->failure && !second->failure);
            const auto contacts = ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s);
            QCOMPARE(contacts.size(), 4);
            // Entries 0 and 1 are the original requests, 2 is the first one sent again and 3 the
            // late one, which picks up the stored token of tag 2.
            QCOMPARE(contacts[3].header("Authorization"), "token " + accessOf(u"2"_s).toLatin1());
        }
    }

    // The server's refusal of the token: its 4xx answers (but "try later") and the session-ending codes.
    void failedRefreshEndsTheSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("401") << 401 << QByteArray();
        QTest::newRow("403") << 403 << QByteArray();
        QTest::newRow("400 with an error body") << 400 << "{\"error\":{\"code\":11022,\"message\":\"m\"}}"_ba;
        // The body makes the difference here: a plain 500 without this code leaves the member
        // signed in, as unansweredRefreshKeepsTheSession checks.
        QTest::newRow("500 carrying a session-ending code") << 500 << "{\"error\":{\"code\":99999,\"message\":\"m\"}}"_ba;
    }

    void failedRefreshEndsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        m_server->clear();
        m_server->on("GET", "/api/v2/contacts/me",
                     {ql::test::Action::hold(), ql::test::Action::hold(), Reply::json(200, kContact)});
        m_server->on("GET", "/api/v2/authorizations/token/refresh", body.isEmpty() ? Reply {status} : Reply::json(status, body));
        bool notified = false;
        // Connected before the requests start, so the change to true is seen as a signal too and
        // not only as a value read afterwards.
        QObject::connect(&fixture.interceptor->loggedOutNotifier(), &QLLoggedOutNotifier::valueChanged,
                         [&](bool value) { notified = value; });

        auto api = fixture.container->read(qlUserApiProvider);
        auto first = ql::test::observe(api->getMyContact());
        auto second = ql::test::observe(api->getMyContact());
        QVERIFY(m_server->waitForRequests(2));
        for (const auto& held : m_server->heldReplies())
            held->reply(401, {});
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));

        // Three attempts in total for two waiting requests. If each request ran its own refresh,
        // there would be six.
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 3);
        // There is a pause between attempts but none after the last, so three attempts make two
        // pauses and two log lines about retrying.
        QCOMPARE(fixture.clock.sleeps().size(), std::size_t(2));
        QCOMPARE(m_sink->count(u"[Token]  Retrying token refresh after receiving  "_s), 2);
        // Two requests fail, yet the error is logged once, because they share the outcome of one
        // refresh.
        QCOMPARE(m_sink->count(u"[ql_rest_api.QLInterceptor]  onError"_s), 1);
        QVERIFY(fixture.interceptor->loggedOutNotifier().value());
        QVERIFY(notified);
        // Both callers get the 401 of their own request, whatever the refresh was answered with.
        // In the row with status 400 and code 11022, for example, the mapped code is still 401.
        for (const auto& result : {first, second}) {
            QVERIFY(result->failure);
            const auto mapped = failureOf(result->failure);
            QCOMPARE(mapped->code(), 401);
            QCOMPARE(mapped->kind(), QLAppException::Kind::unauthorized);
        }
        QVERIFY(fixture.cache()->currentAccount().authorization); // the account stays stored
        // Retries and errors are logged along the way, and the access token must not appear in any
        // of those lines.
        QVERIFY(!m_sink->all().contains(accessOf(u"1"_s)));
    }

    // A refresh that gets no usable answer says nothing of the token: after its three attempts the request
    // fails with the refresh's failure (a network failure without a reply, or the server's error status, as
    // a server that restarts gives it), and the member stays signed in.
    void unansweredRefreshKeepsTheSession_data()
    {
        // Small numbers choose a way of failing and larger ones are sent as the HTTP status
        // itself, so the checks below can split the rows with answer > 2.
        QTest::addColumn<int>("answer"); // 0: past the record cap, 1: cut short, 2: never, else that status
        QTest::addColumn<QString>("kind");
        QTest::newRow("reply past the record cap") << 0 << u"unknown"_s;
        QTest::newRow("reply cut short") << 1 << u"connection error"_s;
        QTest::newRow("no answer: receive time-out") << 2 << u"receive timeout"_s;
        QTest::newRow("500") << 500 << u"bad response"_s;
        QTest::newRow("503") << 503 << u"bad response"_s;
        QTest::newRow("429: try later") << 429 << u"bad response"_s;
    }

    void unansweredRefreshKeepsTheSession()
    {
        QFETCH(int, answer);
        QFETCH(QString, kind);
        HttpClientOptions options;
        // Short, so that the row without an answer ends soon: three attempts of 300 ms each spend
        // about 0.9 s on time-outs.
        options.receiveTimeout = std::chrono::milliseconds(300);
        PipelineFixture fixture(*m_server, nullptr, options);
        scriptSignIn(*m_server);
        signInAs(fixture);
        const QByteArray refreshed = ql::test::signInJson(u"acc-1"_s, "7", u"2"_s);
        // Row 0 sends valid tokens followed by kRecordReplyBytes blanks. Blanks after a JSON value
        // are legal, so nothing but the size, which is above the cap by the length of the tokens,
        // can make this reply fail. Row 1 breaks off after half of the body.
        const ql::test::Action refresh = answer == 0
                                             ? ql::test::Action(Reply::json(200, refreshed + QByteArray(kRecordReplyBytes, ' ')))
                                         : answer == 1 ? ql::test::Action::cut(Reply::json(200, refreshed), refreshed.size() / 2)
                                         : answer == 2 ? ql::test::Action::stall()
                                                       : ql::test::Action(Reply {answer});
        m_server->on("GET", "/api/v2/authorizations/token/refresh", refresh);
        m_server->on("GET", "/api/v2/contacts/me", Reply {401});

        auto api = fixture.container->read(qlUserApiProvider);
        auto result = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return result->done; }));
        const auto failure = ql::test::failureAs<HttpFailure>(*result);
        QVERIFY2(failure, qPrintable(result->failureText()));
        QCOMPARE(HttpFailure::kindName(failure->kind()), kind);
        // The failure names the request the caller made, not the refresh behind it, so a caller
        // can recognize its own call. The cause is kept in the kind, the message and, where there
        // is one, the response.
        QCOMPARE(failure->requestOptions().path, u"/contacts/me"_s);
        // With an error status the attached response is that of the refresh: in the 503 row the
        // caller sees 503, not the 401 that set the refresh off. The rows without a complete reply
        // have no response to attach.
        if (answer > 2)
            QCOMPARE(failure->response()->statusCode, answer);
        else
            QVERIFY(!failure->response());
        QVERIFY2(failure->message().value_or(QString()).startsWith(u"Token refresh failed: "_s),
                 qPrintable(result->failureText()));
        QCOMPARE(fixture.clock.sleeps().size(), std::size_t(2)); // three attempts
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 3);
        QCOMPARE(m_sink->count(u"[ql_rest_api.QLInterceptor]  onError"_s), 1);
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
        // The old tokens stay in place untouched. They are what the next attempt to refresh needs.
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(u"1"_s));

        // The next request's 401 tries again, and a server that is back answers it.
        m_server->on("GET", "/api/v2/authorizations/token/refresh", Reply::json(200, refreshed));
        // Scripting a route again replaces its earlier answers, which would have gone on giving
        // 401. A request sent after the failed refresh is not bound to that outcome: its own 401
        // starts a new refresh, and the re-sent request gets the contact.
        m_server->on("GET", "/api/v2/contacts/me", {Reply {401}, Reply::json(200, kContact)});
        auto again = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return again->done; }));
        QVERIFY2(!again->failure, qPrintable(again->failureText()));
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(u"2"_s));
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
    }

    // Only the server's refusal of the token ends the session. A 200 that carries no usable tokens
    // served as JSON (what a captive portal answers in place of the tokens, an empty object, no body)
    // is no refusal: the request fails, the member stays signed in, and the next request tries again.
    void refreshAnswerKeepsOrEndsTheSession_data()
    {
        // The rows differ in status, content type and body, and the last column says whether the
        // session must end. The 2xx rows are answers without usable tokens; the two rows at the
        // end are refusals.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedOut");
        const QByteArray portal = "<!DOCTYPE html><html><head><title>Hotel Wi-Fi</title></head><body><h1>Welcome</h1>"
                                  "<form method=\"post\" action=\"/login\">Room <input name=\"room\"></form></body></html>";
        const QByteArray tokens = ql::test::signInJson(u"acc-1"_s, "7", u"2"_s);
        QTest::newRow("200: a captive portal's login page") << 200 << "text/html; charset=utf-8"_ba << portal << false;
        QTest::newRow("200: an empty JSON object") << 200 << "application/json"_ba
                                                   << "{}"_ba << false;
        QTest::newRow("200: JSON without the tokens") << 200 << "application/json"_ba
                                                      << "{\"status\":\"ok\"}"_ba << false;
        // The body is a complete set of tokens and only the content type is wrong. It must still
        // not be accepted, so the served type counts as much as the content.
        QTest::newRow("200: tokens not served as JSON") << 200 << "text/html"_ba << tokens << false;
        QTest::newRow("200: a JSON list") << 200 << "application/json"_ba
                                          << "[]"_ba << false;
        QTest::newRow("204 without a body") << 204 << QByteArray() << QByteArray() << false;
        // Here "error" is a text, not an object with a numeric code, so no code can be read from
        // it. The 400 status is enough for a refusal.
        QTest::newRow("400 invalid_grant: refused") << 400 << "application/json"_ba
                                                    << "{\"error\":\"invalid_grant\"}"_ba << true;
        QTest::newRow("401: refused") << 401 << QByteArray() << QByteArray() << true;
    }

    void refreshAnswerKeepsOrEndsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedOut);
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        m_server->on("GET", "/api/v2/contacts/me", Reply {401});
        // An empty contentType column means that no Content-Type header is scripted at all, which
        // differs from sending one with an empty value.
        m_server->on(
            "GET", "/api/v2/authorizations/token/refresh",
            Reply {status, body,
                   contentType.isEmpty() ? ql::test::HeaderList {} : ql::test::HeaderList {{"Content-Type", contentType}}});
        auto api = fixture.container->read(qlUserApiProvider);
        auto result = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return result->done; }));
        QVERIFY(result->failure);
        QCOMPARE(fixture.interceptor->loggedOutNotifier().value(), signedOut);
        // The contact request is not sent again in either outcome, since there is no new token to
        // send it with.
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s).size(), 1);
        if (signedOut) {
            QCOMPARE(failureOf(result->failure)->code(), 401); // the request's own failure
            // Refusals go through the full three attempts. The rows that go on below end after
            // one.
            QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 3);
            return;
        }
        // An answer came, not a failure: the refresh is not tried again at once.
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 1);
        QCOMPARE(m_sink->count(u"[ql_rest_api.QLInterceptor]  Failed Refreshing Authorization"_s), 1);
        const auto failure = ql::test::failureAs<HttpFailure>(*result);
        QVERIFY2(failure, qPrintable(result->failureText()));
        // No response is attached although one arrived: a status of 200 or 204 on a failure would
        // mislead whoever reads it.
        QVERIFY(!failure->response());
        QCOMPARE(failure->requestOptions().path, u"/contacts/me"_s);
        QVERIFY2(failure->message().value_or(QString()).startsWith(u"Token refresh failed: "_s),
                 qPrintable(result->failureText()));
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(u"1"_s));
        // This matters for the row with tokens served as HTML: they were received but not stored,
        // and they must not reach the log by way of the error text either.
        QVERIFY(!m_sink->all().contains(accessOf(u"2"_s)));

        // Past the portal, the next request's 401 refreshes again and goes through.
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));
        m_server->on("GET", "/api/v2/contacts/me", {Reply {401}, Reply::json(200, kContact)});
        auto again = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return again->done; }));
        QVERIFY2(!again->failure, qPrintable(again->failureText()));
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(u"2"_s));
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
    }

    // A server that refuses the re-sent request too gets one refresh, not a loop: the request fails as
    // an HTTP failure, the member stays signed in, and the next call may try again.
    void refusedAgainAfterARefreshFails()
    {
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        // A single scripted answer repeats, so the server refuses the contact request with the old
        // token and with the new one.
        m_server->on("GET", "/api/v2/contacts/me", Reply {401});
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));
        auto api = fixture.container->read(qlUserApiProvider);
        auto result = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return result->done; }));
        QVERIFY(result->failure);
        QCOMPARE(failureOf(result->failure)->code(), 401);
        // One refresh and two contact requests: the first, the refresh, then the re-sent one with
        // the token of tag 2. The 401 to that last request goes to the caller instead of starting
        // another round.
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 1);
        const auto contacts = ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s);
        QCOMPARE(contacts.size(), 2);
        QCOMPARE(contacts[1].header("Authorization"), "token " + accessOf(u"2"_s).toLatin1());
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());

        // The limit of one refresh holds for one call and is not remembered. The second call goes
        // through the same steps, which brings the totals to two refreshes and four contact
        // requests.
        auto again = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return again->done; }));
        QVERIFY(again->failure);
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 2);
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s).size(), 4);
    }

    // Without the path check the refresh's own 401 would wait for itself.
    void unauthorizedRefreshIsNotRefreshedAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("401") << 401 << QByteArray();
        // An error body with code 401 counts as unauthorized whatever the HTTP status is, so the
        // refresh has to be exempt in this form as well as with a plain 401.
        QTest::newRow("400 carrying code 401") << 400 << "{\"error\":{\"code\":401,\"message\":\"expired\"}}"_ba;
    }

    void unauthorizedRefreshIsNotRefreshedAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        m_server->on("GET", "/api/v2/contacts/me", Reply {401});
        m_server->on("GET", "/api/v2/authorizations/token/refresh", body.isEmpty() ? Reply {status} : Reply::json(status, body));
        auto result = ql::test::observe(fixture.container->read(qlUserApiProvider)->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return result->done; }));
        QVERIFY(result->failure);
        QCOMPARE(failureOf(result->failure)->code(), 401);
        // These three are the normal attempts of one refresh. A refresh set off by the refresh
        // itself would add to them or never finish.
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).size(), 3);
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s).size(), 1);
        QVERIFY(fixture.interceptor->loggedOutNotifier().value());
    }

    // A re-send after a refresh carries the access token: it must never go to another host.
    void unauthorizedReplyOfAnotherHostIsNotRefreshed()
    {
        FakeApiServer other;
        QVERIFY(other.start() != 0);
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));
        // The path is the same as on the member API, so only the host tells the two apart. The
        // contact scripted second would let a re-sent request succeed, and the test would then
        // stop at QFAIL.
        other.on("GET", "/api/v2/contacts/me", {Reply {401}, Reply::json(200, kContact)});
        auto client = fixture.client();
        try {
            run(client->send(client->request("GET", other.origin() + u"/api/v2"_s, u"/contacts/me"_s)));
            QFAIL("succeeded");
        } catch (const HttpFailure& failure) {
            // The caller gets the foreign server's own 401, with its response, as it came.
            QCOMPARE(failure.response()->statusCode, 401);
        }
        QCOMPARE(other.requests().size(), 1);
        QVERIFY(!other.requests().last().hasHeader("Authorization"));
        QVERIFY(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/token/refresh"_s).isEmpty());
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
    }

    void logoutCarriesTheNamedAccountsToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("signed out: its record goes, the current account stays") << 200;
        QTest::newRow("401 for another account: no refresh") << 401;
    }

    void logoutCarriesTheNamedAccountsToken()
    {
        QFETCH(int, status);
        PipelineFixture fixture(*m_server);
        // Two sign-in replies in order: the first call of signInAs() gives acc-1 and the second
        // gives acc-2, although both pass the same arguments.
        m_server->on("POST", "/api/v2/authorizations/oauth2/token",
                     {Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"1"_s)),
                      Reply::json(200, ql::test::signInJson(u"acc-2"_s, "7", u"2"_s))});
        signInAs(fixture);
        signInAs(fixture);
        // The second sign-in made acc-2 current. Switching back to acc-1 makes the account to sign
        // out differ from the current one, without which the test could not tell whose token was
        // sent.
        run(fixture.cache()->setCurrentAccount(u"acc-1"_s));
        m_server->on("DELETE", "/api/v2/authorizations/logout",
                     status == 200 ? Reply::json(200, R"({"individualAccountId":"acc-2"})") : Reply {401});
        m_server->clear();

        // runToEnd() keeps a failure in the result instead of throwing it, so both rows can share
        // the checks that follow.
        const auto outcome = ql::test::runToEnd(fixture.container->read(qlUserApiProvider)->logout(u"acc-2"_s));
        QCOMPARE(bool(outcome->failure), status != 200);
        QCOMPARE(m_server->requests().size(), 1); // no refresh
        const QString second = ql::test::signIn(u"acc-2"_s, "7", u"2"_s).accessToken.value;
        // The request must carry the token of the account being signed out. With the current
        // account's token the server would be asked on behalf of acc-1.
        QCOMPARE(m_server->requests().first().header("Authorization"), "token " + second.toUtf8());
        QCOMPARE(fixture.cache()->currentAccount().id().value_or(QString()), u"acc-1"_s);
        // Of the two stored accounts, a confirmed logout removes acc-2 and leaves one. After a 401
        // both remain, and the session of the current account is not reported as ended.
        QCOMPARE(fixture.cache()->getAllAccountAuthorizations().size(), status == 200 ? 1 : 2);
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
    }

    void errorBodyWithCode401RefreshesAndResendsTheBody()
    {
        PipelineFixture fixture(*m_server);
        scriptSignIn(*m_server);
        signInAs(fixture);
        // The expired token is reported by a 400 whose error body has code 401. The client has to
        // read the body to see that a refresh is due.
        m_server->on("POST", "/api/v2/uploads",
                     {Reply::json(400, "{\"error\":{\"code\":401,\"message\":\"expired\"}}"), Reply::json(200, "{}")});
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"2"_s)));
        auto client = fixture.client();
        RequestOptions options =
            client->request("POST", fixture.container->read(qLDovrennaApiConfigProvider).baseUrl, u"/uploads"_s);
        // The length is given because the data contains a zero byte: without it the array would
        // end after the four bytes of "\x89PNG" and the part about binary content would prove
        // nothing.
        options.body = RequestBody::fromParts(
            {{"note", {}, "text/plain", "hello"}, {"file", u"a b.png"_s, "image/png", QByteArray("\x89PNG\0\1", 6)}});
        const Response response = run(client->send(options));
        QCOMPARE(response.statusCode, 200);
        const auto uploads = ql::test::requestsTo(*m_server, u"/api/v2/uploads"_s);
        QCOMPARE(uploads.size(), 2);
        QVERIFY(uploads[1].body.contains("hello"));
        QVERIFY(uploads[1].body.contains(QByteArray("\x89PNG\0\1", 6)));
        // The body must be built whole a second time, with nothing lost or doubled. Sizes are
        // compared and not bytes, so a different boundary of equal length is allowed.
        QCOMPARE(uploads[1].body.size(), uploads[0].body.size());
        QVERIFY(uploads[1].header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(uploads[1].header("Authorization"), "token " + accessOf(u"2"_s).toLatin1());
    }

    // A file name goes into its quoted parameter as it is: only a quote and line breaks are escaped.
    void multipartFileNamesAsWritten_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("blanks") << u"my photo.jpg"_s << "my photo.jpg"_ba;
        // The percent sign itself is not escaped: the name stays 100%.png and does not become
        // 100%25.png.
        QTest::newRow("percent sign") << u"100%.png"_s << "100%.png"_ba;
        QTest::newRow("quote") << u"a\"b.png"_s << "a%22b.png"_ba;
        // A raw line break would end the header line in the middle of the name and turn the rest
        // into a line of its own, so CR and LF become %0D and %0A.
        QTest::newRow("line breaks") << u"a\r\nb.png"_s << "a%0D%0Ab.png"_ba;
        QTest::newRow("non-ASCII as UTF-8") << u"\u00e9t\u00e9.png"_s << "\xc3\xa9t\xc3\xa9.png"_ba;
    }

    void multipartFileNamesAsWritten()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, written);
        PipelineFixture fixture(*m_server);
        m_server->on("POST", "/api/v2/uploads", Reply::json(200, "{}"));
        auto client = fixture.client();
        RequestOptions options =
            client->request("POST", fixture.container->read(qLDovrennaApiConfigProvider).baseUrl, u"/uploads"_s);
        // The part has no content type, so no such line is expected: in the text compared below,
        // the blank line and the data follow the file name directly.
        options.body = RequestBody::fromParts({{"image", fileName, {}, "bytes"}});
        run(client->send(options));
        const QByteArray body = m_server->requests().last().body;
        const QByteArray disposition =
            "Content-Disposition: form-data; name=\"image\"; filename=\"" + written + "\"\r\n\r\nbytes";
        QVERIFY2(body.contains(disposition), body.constData());
    }

    // Each row gives a status and a body with the expected kind, code and message. A readable
    // error body supplies code and message itself; otherwise the status number becomes the code
    // and the text is chosen by status.
    void badResponsesMapByStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");
        const auto api = int(QLAppException::Kind::api);
        const auto bad = int(QLAppException::Kind::badRequest);
        const auto unauthorized = int(QLAppException::Kind::unauthorized);
        QTest::newRow("400 with an error body")
            << 400 << "{\"error\":{\"code\":11022,\"message\":\"m\"}}"_ba << api << qint64(11022) << u"m"_s;
        QTest::newRow("400 empty") << 400 << QByteArray() << bad << qint64(400) << u"Bad Request"_s;
        QTest::newRow("400 not JSON") << 400 << "<html>"_ba << bad << qint64(400) << u"Bad Request"_s;
        // The code has to be a JSON integer. As text, or as the real number 1.0 in the next row,
        // it is not taken, and the reply is treated as a 400 without an error body.
        QTest::newRow("400 code as text") << 400 << "{\"error\":{\"code\":\"1\",\"message\":\"m\"}}"_ba << bad << qint64(400)
                                          << u"Bad Request"_s;
        QTest::newRow("400 code as real") << 400 << "{\"error\":{\"code\":1.0,\"message\":\"m\"}}"_ba << bad << qint64(400)
                                          << u"Bad Request"_s;
        QTest::newRow("401") << 401 << QByteArray() << unauthorized << qint64(401) << u"Unauthorized"_s;
        QTest::newRow("403") << 403 << QByteArray() << unauthorized << qint64(403) << u"Forbidden"_s;
        QTest::newRow("404") << 404 << QByteArray() << unauthorized << qint64(404) << u"Not Found"_s;
        // The text for 405 is about the token and is not the standard reason phrase of that
        // status.
        QTest::newRow("405") << 405 << QByteArray() << unauthorized << qint64(405) << u"Token expired"_s;
        QTest::newRow("500 with an error body")
            << 500 << "{\"error\":{\"code\":99999,\"message\":\"x\"}}"_ba << api << qint64(99999) << u"x"_s;
        QTest::newRow("500 empty") << 500 << QByteArray() << api << qint64(500) << u"Internal Server Error"_s;
        QTest::newRow("501") << 501 << QByteArray() << unauthorized << qint64(501) << u"Not Implemented"_s;
        QTest::newRow("502") << 502 << QByteArray() << unauthorized << qint64(502) << u"Bad Gateway"_s;
        QTest::newRow("503") << 503 << QByteArray() << unauthorized << qint64(503) << u"Service Unavailable"_s;
        QTest::newRow("504") << 504 << QByteArray() << unauthorized << qint64(504) << u"Gateway Timeout"_s;
        QTest::newRow("505") << 505 << QByteArray() << unauthorized << qint64(505) << u"HTTP Version Not Supported"_s;
        // A status without a text of its own falls through to the kind app and shows the reason
        // phrase the server sent, which is why this row alone scripts one.
        QTest::newRow("418") << 418 << QByteArray() << int(QLAppException::Kind::app) << qint64(418) << u"Short and stout"_s;
    }

    void badResponsesMapByStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        m_server->on("GET", "/status", Reply {status, body, {}, status == 418 ? "Short and stout"_ba : QByteArray()});
        QLHttpClient client; // no interceptor: the mapping alone
        try {
            run(client.send(client.request("GET", m_server->origin(), u"/status"_s)));
            QFAIL("succeeded");
        } catch (const HttpFailure& failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::badResponse);
            const auto mapped = QLAppException::create(failure);
            QCOMPARE(int(mapped->kind()), kind);
            QCOMPARE(mapped->code(), code);
            QCOMPARE(mapped->message(), message);
            // The text form is the message with the code in brackets, so an empty 400 reads "Bad
            // Request(400)".
            QCOMPARE(mapped->toString(), message + u'(' + QString::number(code) + u')');
            // Callers may catch by type as well as ask for the kind, so for an api failure the
            // object itself must be a QLApiException.
            if (kind == int(QLAppException::Kind::api))
                QVERIFY(dynamic_cast<QLApiException*>(mapped.get()));
        }
    }

    // A server error without its message still selects the text of its code.
    void errorBodyWithoutMessageKeepsItsCode()
    {
        m_server->on("GET", "/status", Reply::json(400, "{\"error\":{\"code\":11022}}"));
        QLHttpClient client;
        try {
            run(client.send(client.request("GET", m_server->origin(), u"/status"_s)));
            QFAIL("succeeded");
        } catch (const HttpFailure& failure) {
            const auto mapped = QLAppException::create(failure);
            QCOMPARE(int(mapped->kind()), int(QLAppException::Kind::api));
            QCOMPARE(mapped->code(), 11022);
            // The message stays absent instead of being filled with "Bad Request", so a caller can
            // still choose the text from code 11022.
            QVERIFY(!mapped->message());
        }
    }

    // A reply nested deeper than any real one is unreadable, exactly as a reply that is not JSON: the
    // process lives and the caller gets the usual failure.
    void deeplyNestedRepliesAreUnreadable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // Builds an error body of the given total depth. The outer object and the "error" object
        // are two levels, so a depth of 100 takes 98 nested arrays.
        auto errorBody = [](int depth) {
            return "{\"error\":{\"code\":11022,\"message\":\"m\",\"detail\":" + ql::test::nestedJsonArrays(depth - 2) + "}}";
        };
        // A body that cannot be parsed is passed on as plain text, so a caller that asked for an
        // object is told it got a string. The deep reply and the one that is not JSON must end in
        // this same message.
        const QString unreadable = u"The reply of /deep is not object but string"_s;
        // Joins kind, code and message into one text, in the same format the test builds from the
        // mapped failure, so one column can hold any expected outcome.
        const auto failed = [](QLAppException::Kind kind, int code, const char* message) {
            return u"%1 %2 %3"_s.arg(int(kind)).arg(code).arg(QLatin1String(message));
        };
        QTest::newRow("200, 100 levels") << 200 << errorBody(100) << u"read"_s;
        QTest::newRow("200, 100,000 levels") << 200 << errorBody(100'000) << unreadable;
        QTest::newRow("200, not JSON") << 200 << "<html>"_ba << unreadable;
        QTest::newRow("400, 100 levels") << 400 << errorBody(100) << failed(QLAppException::Kind::api, 11022, "m");
        // With its body unreadable, the reply loses code 11022 and is mapped by its status alone,
        // just like an empty 400.
        QTest::newRow("400, 100,000 levels")
            << 400 << errorBody(100'000) << failed(QLAppException::Kind::badRequest, 400, "Bad Request");
        QTest::newRow("500, 100,000 levels")
            << 500 << errorBody(100'000) << failed(QLAppException::Kind::api, 500, "Internal Server Error");
    }
    void deeplyNestedRepliesAreUnreadable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        PipelineFixture fixture(*m_server);
        m_server->on("GET", "/deep", Reply::json(status, body));
        const QLApiRequest api(fixture.client(), m_server->origin());
        const auto result = ql::test::runToEnd(api.object(api.options("GET", u"/deep"_s)));
        QVERIFY(result->done);
        if (result->value) {
            QCOMPARE(u"read"_s, outcome);
            // Writing the parsed value out again must give the same bytes, so the order of the
            // keys and the full nesting have survived the reading.
            QCOMPARE(ql::json::dump(*result->value), body);
        } else if (status == 200) {
            // With status 200 the transport succeeded, so the failure is a type error from reading
            // the object and not an HTTP failure. It is checked directly, without the mapping used
            // for error statuses.
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, std::rethrow_exception(result->failure));
            QCOMPARE(result->failureText(), outcome);
        } else {
            const auto mapped = failureOf(result->failure);
            QCOMPARE(u"%1 %2 %3"_s.arg(int(mapped->kind())).arg(mapped->code()).arg(mapped->message().value_or(QString())),
                     outcome);
        }
    }

    void transportFailuresMapByKind()
    {
        // Cancelled while waiting for a stalled server.
        m_server->on("GET", "/stall", ql::test::Action::stall());
        QLHttpClient client;
        RequestOptions options = client.request("GET", m_server->origin(), u"/stall"_s);
        // The token is shared, so the test can still cancel through its own copy after the options
        // have been handed to send().
        options.cancelToken = std::make_shared<CancelToken>();
        auto cancelled = ql::test::observe(client.send(options));
        // Waits until the server has the request, so that the cancelling hits a request under way
        // and not one still to be sent.
        QVERIFY(m_server->waitForRequests(1));
        options.cancelToken->cancel();
        QVERIFY(ql::test::spinUntil([&] { return cancelled->done; }));
        auto mapped = failureOf(cancelled->failure);
        QCOMPARE(mapped->kind(), QLAppException::Kind::badRequest);
        QCOMPARE(mapped->toString(), u"Request canceled(-1)"_s);

        // Nothing listens on the port.
        QTcpServer closed;
        // Listening for a moment makes the system pick a free port. Once it is closed again, a
        // connection to that port is refused, without a fixed port number that might be in use on
        // some machine.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString origin = u"http://127.0.0.1:"_s + QString::number(closed.serverPort());
        closed.close();
        try {
            run(client.send(client.request("GET", origin, u"/x"_s)));
            QFAIL("connected");
        } catch (const HttpFailure& failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::connectionError);
            mapped = QLAppException::create(failure);
            QCOMPARE(mapped->kind(), QLAppException::Kind::notConnected);
            QCOMPARE(mapped->message(), u"Network not available"_s);
            // Failures without a server reply have no status to show, so their code is -1.
            QCOMPARE(mapped->code(), -1);
        }
    }

    void stalledServerTimesOut()
    {
        m_server->on("GET", "/stall", ql::test::Action::stall());
        HttpClientOptions options;
        // Keeps the test short: the server accepts the request and then stays silent, so the call
        // ends after about 300 ms.
        options.receiveTimeout = std::chrono::milliseconds(300);
        QLHttpClient client(options);
        try {
            run(client.send(client.request("GET", m_server->origin(), u"/stall"_s)));
            QFAIL("answered");
        } catch (const HttpFailure& failure) {
            QCOMPARE(failure.kind(), HttpFailureKind::receiveTimeout);
            const auto mapped = QLAppException::create(failure);
            QCOMPARE(mapped->toString(), u"receive timeout(-1)"_s);
        }
        // A default client must have limits as well, so both default time-outs have to be above
        // zero.
        QVERIFY(HttpClientOptions {}.connectTimeout.count() > 0 && HttpClientOptions {}.receiveTimeout.count() > 0);
    }

    void otherFailuresMapToCodeMinusOne()
    {
        const auto plain = QLAppException::create(std::make_exception_ptr(ql::Exception("boom")));
        QCOMPARE(plain->toString(), u"boom(-1)"_s);
        // A failure that already belongs to the application's own exceptions keeps its type
        // through the mapping; wrapping it again would lose the fact that it is an
        // UnauthorizedException.
        const auto kept = QLAppException::create(std::make_exception_ptr(UnauthorizedException(u"Unauthorized"_s, 401)));
        QVERIFY(dynamic_cast<UnauthorizedException*>(kept.get()));
        // These failures are built by hand, without a server. A bad certificate without a message
        // stays without one, while a send time-out and a bad response that lacks a reply get a
        // fixed text.
        const HttpFailure noMessage(RequestOptions {}, HttpFailureKind::badCertificate);
        QVERIFY(!QLAppException::create(noMessage)->message());
        QCOMPARE(QLAppException::create(HttpFailure(RequestOptions {}, HttpFailureKind::sendTimeout))->message(),
                 u"Send timeout"_s);
        QCOMPARE(QLAppException::create(HttpFailure(RequestOptions {}, HttpFailureKind::badResponse))->message(),
                 u"Server Unavailable"_s);
    }

private:
    // Owned for one test at a time: init() creates it and cleanup() destroys it. The fixtures
    // refer to it and do not own it.
    std::unique_ptr<FakeApiServer> m_server;
    // The log lines captured since init(). The tests count exact lines in it, and search its whole
    // text for tokens that must not be there.
    std::shared_ptr<ql::test::CaptureSink> m_sink;
};

#include "tst_request_pipeline.moc"

} // namespace QL_FILE_SCOPE

// Starts the tests with an application object that has an event loop but no GUI. The network code
// needs the loop, and the tests can run on a machine without a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestRequestPipeline)
