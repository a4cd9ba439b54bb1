// The exception handler against failures the HTTP client really produced (fake server on loopback),
// and the request state of screens.

#include "core/error_handling/exception_handler.h"
#include "core/request_state.h"
#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/fake_api_server.h"
#include "kit/gate.h"
#include "kit/task_outcome.h"
#include "platform/secure_store/keychain_trouble.h"
#include "ql_localization/locale_id.h"
#include "ql_localization/lookup_l10n.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/http/ql_http_client.h"
#include "ql_ui_toolkit/toast.h"

#include <QTcpServer>
#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

/// Records the handler's sign-outs; the session stays signed in while `remaining` is above zero.
class RecordingSignOut final : public ExceptionSignOut {
public:
    // An empty optional stands for nobody being signed in; nothingToSignOutWithoutAccount() resets
    // it for that case.
    std::optional<QString> account = u"acc-1"_s;
    // Falls by one with each signOut(). The default of 1 makes the first sign-out the last account
    // (1 - 1 = 0, so isLoggedIn() turns false); a test sets 2 to keep another account signed in.
    int remaining = 1;
    QStringList signedOut;
    QStringList routes;

    std::optional<QString> currentSignedInAccountId() const override { return account; }
    // Finishes without suspending, so the lowered count is already visible when the awaiting
    // caller asks isLoggedIn().
    QCoro::Task<void> signOut(QString id) override
    {
        signedOut << id;
        --remaining;
        co_return;
    }
    bool isLoggedIn() const override { return remaining > 0; }
    void go(QString route) override { routes << route; }
};

// Collects the texts of the toasts asked for between attach() and destruction. The connected
// lambda holds the address of this object, so it must not be copied or moved once attached.
struct Toasts {
    QStringList texts;
    QMetaObject::Connection connection;
    void attach()
    {
        // There is no context object here that would end the connection by itself, and the toast
        // instance outlives the test function. The stored handle is therefore needed to disconnect
        // later.
        connection = QObject::connect(&ui::Toast::instance(), &ui::Toast::showRequested,
                                      [this](const QString& text, const QColor&) { texts << text; });
    }
    // Without this, a toast in a later test would call a lambda whose `this` is gone.
    ~Toasts() { QObject::disconnect(connection); }
};

class TestNotifier final : public RequestStateNotifier<QString> {};

} // namespace

// Runs the handler on exception pointers taken from real client requests or built by hand. The
// server and client are shared by the tests, while the logger and the toast instance are
// process-wide. Tests that inspect those two install a fresh sink or their own Toasts.
class TestExceptionHandler : public QObject {
    Q_OBJECT

private:
    FakeApiServer m_server;
    // The server's origin plus /api/v2. Answers are registered with that prefix, but requests are
    // made without it because the client adds it.
    QString m_base;
    std::unique_ptr<rest::QLHttpClient> m_client;

    // Sends the request, runs it to its end and returns what it threw. A null pointer means the
    // request succeeded, which handle() checks before going on.
    std::exception_ptr failureOf(const QByteArray& method, const QString& path,
                                 rest::ResponseType answer = rest::ResponseType::json)
    {
        rest::RequestOptions options = m_client->request(method, {}, path);
        options.responseType = answer;
        const auto outcome = test::runToEnd(m_client->send(options));
        return outcome->failure;
    }

private slots:
    void initTestCase()
    {
        // If this check fails, Qt Test runs none of the test functions, so they may rely on a
        // listening server.
        QVERIFY(m_server.start() != 0);
        m_base = m_server.origin() + u"/api/v2"_s;
        // Made here and not in a constructor because the base address is known only once the
        // server has started.
        m_client = std::make_unique<rest::QLHttpClient>(rest::HttpClientOptions {m_base});
    }

    // Qt Test calls this before each test function and each data row, so answers and recorded
    // requests do not carry over. The request count of 1 in requestsThatMayHaveArrivedAreToldSo()
    // depends on it.
    void init() { m_server.clear(); }

    void handle_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Empty means that the caller passes no text of its own; handle() turns it into
        // std::nullopt.
        QTest::addColumn<QString>("customError");
        QTest::addColumn<bool>("logoutIfRequired");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("signsOut");
        // The response part expected at the end of the log line. Empty skips that comparison, but
        // one error line is still required.
        QTest::addColumn<QByteArray>("logged");
        // True requests the answer as plain text, so the error body reaches the handler without
        // the client having been asked for JSON.
        QTest::addColumn<bool>("textAnswer");

        const QString restart = u"The permission of current account was changed, Quillorane needs to be restarted."_s;
        const QString wrongPassword = u"The Username or Password you entered is not valid."_s;
        QTest::newRow("api 99999: restart text, sign-out")
            << 500 << QByteArray("{\"error\":{\"code\":99999,\"message\":\"wiped\"}}") << QString() << true << u"/incidents"_s
            << restart << true << QByteArray("{\"error\":{\"code\":99999,\"message\":\"wiped\"}}") << false;
        // The body has no "error" member, so it is expected to be wrapped in one, and errorCode
        // 11022 is repeated as "code" after the existing members. That code then selects the text
        // and the sign-out.
        QTest::newRow("bare errorCode 11022 is wrapped and coded")
            << 400 << QByteArray("{\"errorCode\":11022,\"message\":\"m\"}") << QString() << true << u"/incidents"_s
            << wrongPassword << true << QByteArray("{\"error\":{\"errorCode\":11022,\"message\":\"m\",\"code\":11022}}") << false;
        // The 99999 is a member of the body, not the HTTP status, which is 400. It is copied into
        // "code", and the outcome is that of a body that had carried the code itself.
        QTest::newRow("status 99999 becomes the code")
            << 400 << QByteArray("{\"error\":{\"status\":99999,\"message\":\"m\"}}") << QString() << true << u"/incidents"_s
            << restart << true << QByteArray("{\"error\":{\"status\":99999,\"message\":\"m\",\"code\":99999}}") << false;
        // Code 99999 would sign out and logoutIfRequired is true, yet a text from the caller both
        // replaces the table's text and suppresses the sign-out.
        QTest::newRow("caller's text: shown, no sign-out")
            << 500 << QByteArray("{\"error\":{\"code\":99999,\"message\":\"wiped\"}}") << u"Could not send."_s << true
            << u"/incidents"_s << u"Could not send."_s << false << QByteArray() << false;
        QTest::newRow("code outside the table: no toast")
            << 400 << QByteArray("{\"error\":{\"code\":12345,\"message\":\"m\"}}") << QString() << true << u"/incidents"_s
            << QString() << false << QByteArray() << false;
        // The text and the sign-out are decided separately: switching off the sign-out leaves the
        // restart text in place.
        QTest::newRow("logoutIfRequired false: toast, no sign-out")
            << 500 << QByteArray("{\"error\":{\"code\":99999,\"message\":\"wiped\"}}") << QString() << false << u"/incidents"_s
            << restart << false << QByteArray() << false;
        // The same code signs out on /incidents two groups above, so here it is the path that
        // prevents it: a failed sign-in has no session to end.
        QTest::newRow("11022 on a failed sign-in: no sign-out")
            << 400 << QByteArray("{\"error\":{\"code\":11022,\"message\":\"m\"}}") << QString() << true
            << u"/authorizations/oauth2/token"_s << wrongPassword << false << QByteArray() << false;
        // The string under "error" is neither replaced nor wrapped again, so the logged body
        // equals the one received.
        QTest::newRow("error member not an object: kept, status fallback")
            << 400 << QByteArray("{\"error\":\"broken\"}") << QString() << true << u"/incidents"_s << QString() << false
            << QByteArray("{\"error\":\"broken\"}") << false;
        // The body carries no code and the logged form gains none, so the text comes from the HTTP
        // status. 401 is not a sign-out code either.
        QTest::newRow("unauthorised 401: re-enter password text")
            << 401 << QByteArray("{\"message\":\"no\"}") << QString() << true << u"/incidents"_s
            << u"For security purposes, please re-enter your password to continue using this account."_s << false
            << QByteArray("{\"error\":{\"message\":\"no\"}}") << false;
        // Same body and same outcome as the first row, although the client was asked for plain
        // text.
        QTest::newRow("error body of a text answer: read as JSON")
            << 500 << QByteArray("{\"error\":{\"code\":99999,\"message\":\"wiped\"}}") << QString() << true << u"/incidents"_s
            << restart << true << QByteArray("{\"error\":{\"code\":99999,\"message\":\"wiped\"}}") << true;
        // "oops" cannot be parsed, so it is logged as it came, and there is no code to look up a
        // text for.
        QTest::newRow("text answer that is no JSON: logged, no toast")
            << 500 << QByteArray("oops") << QString() << true << u"/incidents"_s << QString() << false << QByteArray("oops")
            << true;
    }

    void handle()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, customError);
        QFETCH(bool, logoutIfRequired);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        QFETCH(bool, signsOut);
        QFETCH(QByteArray, logged);
        QFETCH(bool, textAnswer);

        m_server.on("GET", "/api/v2" + path.toUtf8(), Reply::json(status, body));
        const std::exception_ptr failure =
            failureOf("GET", path, textAnswer ? rest::ResponseType::plain : rest::ResponseType::json);
        QVERIFY(failure);

        // The logger is set up after the request has ended, so whatever the client logged on the
        // way does not count towards the single error line expected below.
        QLLogger::resetForTesting();
        auto sink = std::make_shared<test::CaptureSink>();
        QLLogger::initialize({sink});
        auto signOut = std::make_shared<RecordingSignOut>();
        // Replaces the real sign-out with the recorder. The lambda shares ownership, so the test
        // reads the same object the handler called; the cast gives the interface type the provider
        // deals in.
        ProviderContainer container({exceptionSignOutProvider.overrideWith(
            [signOut](Ref&) { return std::static_pointer_cast<ExceptionSignOut>(signOut); })});
        Toasts toasts;
        toasts.attach();

        // An empty column becomes an absent text, not an empty one, since a text that is present
        // changes both toast and sign-out.
        const auto outcome = test::runToEnd(
            container.read(exceptionHandlerProvider)
                ->handle(failure, customError.isEmpty() ? std::nullopt : std::optional(customError), logoutIfRequired));
        QVERIFY(outcome->done);
        // The handler must absorb the failure it is given: its own task ends without an exception.
        QVERIFY(!outcome->failure);

        QCOMPARE(toasts.texts, toast.isEmpty() ? QStringList() : QStringList {toast});
        QCOMPARE(signOut->signedOut, signsOut ? QStringList {u"acc-1"_s} : QStringList());
        // The recorder starts with remaining = 1, so one sign-out leaves nobody logged in and the
        // handler is expected to go to /companyCode. Rows without a sign-out must not navigate.
        QCOMPARE(signOut->routes, signsOut ? QStringList {u"/companyCode"_s} : QStringList());

        const QStringList errors = sink->linesAt(LogLevel::Error);
        // One error line is due in all rows, including those that show no toast.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(u"[API Exception Handler]"_s), qPrintable(errors.first()));
        if (!logged.isEmpty()) {
            // The endpoint is the full address, base included, and the body is the normalised one
            // from the `logged` column. Matching the end of the line leaves the front free to hold
            // the heading.
            const QString expected = u"\nEndpoint: "_s + m_base + path + u"\nHTTP Status Code: "_s + QString::number(status)
                                     + u"\nResponse: \n"_s + QString::fromUtf8(logged);
            QVERIFY2(errors.first().endsWith(expected), qPrintable(errors.first()));
        }
    }

    void connectionRefusedShowsNetworkUnavailable()
    {
        // Listening without a port number lets the system pick a free one. Closing the probe
        // before the request leaves nothing listening there, so the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        rest::QLHttpClient client(rest::HttpClientOptions {u"http://127.0.0.1:"_s + QString::number(closedPort)});
        const auto sent = test::runToEnd(client.send(client.request("GET", {}, u"/x"_s)));
        QVERIFY(sent->failure);

        auto signOut = std::make_shared<RecordingSignOut>();
        ProviderContainer container({exceptionSignOutProvider.overrideWith(
            [signOut](Ref&) { return std::static_pointer_cast<ExceptionSignOut>(signOut); })});
        Toasts toasts;
        toasts.attach();
        // Without the two optional arguments this is the plain call, which would be free to sign
        // out; the check below shows that a refused connection does not.
        QVERIFY(test::runToEnd(container.read(exceptionHandlerProvider)->handle(sent->failure))->done);
        QCOMPARE(toasts.texts, QStringList {u"Network unavailable"_s});
        QVERIFY(signOut->signedOut.isEmpty());
    }

    // A failure without the server's answer has no code of the server's: a time-out or a cancel never names
    // the sign-in's "not valid" text, a poll's handler shows nothing for it and a cut reply gets the network
    // text; a request the member made (`tell`) hears of a time-out as network trouble (a safety call, whose
    // request may have arrived, the generic text). None signs out.
    void unansweredFailuresNameNoCredentials_data()
    {
        QTest::addColumn<int>("how"); // 0: receive time-out, 1: cancelled, 2: reply cut half-way
        QTest::addColumn<QString>("logged");
        // Toast expected from handle(), empty for none. The next two columns are for tell(), with
        // its last argument left out and then set to false.
        QTest::addColumn<QString>("handled");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("toldAsSafety");

        const QString network = u"Network unavailable"_s;
        const QString generic = u"Something went wrong"_s;
        QTest::newRow("receive time-out") << 0 << u"Not received within 200 ms"_s << QString() << network << generic;
        QTest::newRow("cancelled") << 1 << u"The request was cancelled"_s << QString() << generic << generic;
        QTest::newRow("reply cut half-way") << 2 << u"The reply was cut off"_s << network << network << network;
    }

    void unansweredFailuresNameNoCredentials()
    {
        QFETCH(int, how);
        QFETCH(QString, logged);
        QFETCH(QString, handled);
        QFETCH(QString, told);
        QFETCH(QString, toldAsSafety);

        m_server.on("GET", "/api/v2/stall", test::Action::stall());
        // The full body would be an empty JSON array of 1 + 1774 + 1 = 1776 bytes, cut at 888,
        // exactly half. As the whole text is valid JSON, the failure comes from the cut and not
        // from the content.
        m_server.on("GET", "/api/v2/cut", test::Action::cut(Reply::json(200, "[" + QByteArray(1774, ' ') + "]"), 888));
        rest::HttpClientOptions options {m_base};
        // Short enough for a quick test, and the source of the "200 ms" in the expected log text.
        // It also applies to the cancel row, where cancel() has to come first.
        options.receiveTimeout = std::chrono::milliseconds(200);
        rest::QLHttpClient client(options);
        rest::RequestOptions request = client.request("GET", {}, how == 2 ? u"/cut"_s : u"/stall"_s);
        // The token has to be in the options before they are sent; the test keeps its share
        // through `request` to cancel later.
        request.cancelToken = std::make_shared<rest::CancelToken>();
        // Observed instead of run to its end, because the cancel row must act while the request is
        // still under way.
        const auto sent = test::observe(client.send(request));
        if (how == 1) {
            // Waiting until the server holds the request makes this a cancel in flight, not one
            // before anything was sent.
            QVERIFY(m_server.waitForRequests(1));
            request.cancelToken->cancel();
        }
        QVERIFY(test::spinUntil([&] { return sent->done; }));
        QVERIFY(sent->failure);

        QLLogger::resetForTesting();
        auto sink = std::make_shared<test::CaptureSink>();
        QLLogger::initialize({sink});
        auto signOut = std::make_shared<RecordingSignOut>();
        ProviderContainer container({exceptionSignOutProvider.overrideWith(
            [signOut](Ref&) { return std::static_pointer_cast<ExceptionSignOut>(signOut); })});
        const auto handler = container.read(exceptionHandlerProvider);
        Toasts toasts;
        toasts.attach();

        QVERIFY(test::runToEnd(handler->handle(sent->failure))->done);
        QCOMPARE(toasts.texts, handled.isEmpty() ? QStringList() : QStringList {handled});
        const QStringList errors = sink->linesAt(LogLevel::Error);
        QCOMPARE(errors.size(), 1);
        // With no response there is no status to report, so the line says null and names the cause
        // instead.
        QVERIFY2(errors.first().contains(u"HTTP Status Code: null"_s) && errors.first().contains(logged),
                 qPrintable(errors.first()));

        // Drops the toast of handle(), so the next comparison sees just the two tell() calls in
        // their order. For the time-out row that is "Network unavailable", then "Something went
        // wrong".
        toasts.texts.clear();
        QVERIFY(test::runToEnd(handler->tell(sent->failure, u"Login"_s))->done);
        QVERIFY(test::runToEnd(handler->tell(sent->failure, u"Safety"_s, false))->done);
        QCOMPARE(toasts.texts, (QStringList {told, toldAsSafety}));
        // Checked after all three calls, so it covers handle() as well as both forms of tell().
        QVERIFY(signOut->signedOut.isEmpty());
    }

    // A request that may create something, cut after the server took it, may have arrived: told as "may have been
    // sent" even over the caller's own text, never as a network failure; a GET cut likewise is network trouble.
    void requestsThatMayHaveArrivedAreToldSo_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // True starts a 200 answer and breaks it off; false closes the connection without any
        // answer.
        QTest::addColumn<bool>("cutHalfWay");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("told");
        const QString maySent = u"This may have been sent, but no answer came back. Sending it again may send it twice."_s;
        const QString network = u"Network unavailable"_s;
        const QString taken = u"/taken"_s;
        QTest::newRow("POST closed unanswered") << QByteArray("POST") << taken << false << QString() << maySent;
        // Unlike in handle_data(), the caller's text loses here: "Submission failed!" would invite
        // a second sending of something that may already exist.
        QTest::newRow("POST closed, the caller's text")
            << QByteArray("POST") << taken << false << u"Submission failed!"_s << maySent;
        // Even an answer that has begun with status 200 counts as unknown when its body is
        // incomplete.
        QTest::newRow("PUT answer cut half-way") << QByteArray("PUT") << taken << true << QString() << maySent;
        QTest::newRow("PATCH closed unanswered") << QByteArray("PATCH") << taken << false << QString() << maySent;
        QTest::newRow("GET closed unanswered") << QByteArray("GET") << taken << false << QString() << network;
        // A POST like the first row, so the method alone does not decide; for the token path,
        // sending again creates no duplicate.
        QTest::newRow("sign-in closed unanswered: creates nothing")
            << QByteArray("POST") << u"/authorizations/oauth2/token"_s << false << QString() << network;
    }
    void requestsThatMayHaveArrivedAreToldSo()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, cutHalfWay);
        QFETCH(QString, custom);
        QFETCH(QString, told);
        // The whole answer has 12 bytes and the cut is set at 4, so no complete JSON can arrive.
        const QByteArray answer = "{\"id\":\"c-1\"}";
        m_server.on(method, "/api/v2" + path.toUtf8(),
                    cutHalfWay ? test::Action::cut(Reply::json(200, answer), 4) : test::Action::close());
        rest::RequestOptions options = m_client->request(method, {}, path);
        if (method != "GET")
            options.body = rest::RequestBody::fromJson(json::Json {{"a", 1}});
        const auto outcome = test::runToEnd(m_client->send(options));
        QVERIFY(outcome->failure);
        // Ties the predicate to the text: it must be true for the four rows that expect the "may
        // have been sent" text, and false for the GET and the sign-in, which expect the network
        // text.
        QCOMPARE(ExceptionHandler::mayHaveArrived(outcome->failure), told != u"Network unavailable"_s);

        ProviderContainer container;
        Toasts toasts;
        toasts.attach();
        const auto handler = container.read(exceptionHandlerProvider);
        QVERIFY(test::runToEnd(handler->handle(outcome->failure, custom.isEmpty() ? std::nullopt : std::optional(custom)))->done);
        // The false argument turned a time-out into the generic text in the previous test; here it
        // must make no difference, so both calls give the same text.
        QVERIFY(test::runToEnd(handler->tell(outcome->failure, u"Safety"_s, false))->done);
        QCOMPARE(toasts.texts, (QStringList {told, told}));
        // The client never sent it again.
        QCOMPARE(m_server.requests().size(), 1);
    }

    // Signing out must not depend on a toast being displayed: code 11104 calls for it while no
    // host is registered.
    void withoutBarHostSignOutStillHappens()
    {
        m_server.on("GET", "/api/v2/me", Reply::json(500, "{\"error\":{\"code\":11104,\"message\":\"m\"}}"));
        const std::exception_ptr failure = failureOf("GET", u"/me"_s);
        auto signOut = std::make_shared<RecordingSignOut>();
        signOut->remaining = 2; // another account stays signed in
        ProviderContainer container({exceptionSignOutProvider.overrideWith(
            [signOut](Ref&) { return std::static_pointer_cast<ExceptionSignOut>(signOut); })});
        // States the precondition; with a host present the test would pass without proving
        // anything.
        QVERIFY(!ui::Toast::instance().hasHost());
        QVERIFY(test::runToEnd(container.read(exceptionHandlerProvider)->handle(failure))->done);
        QCOMPARE(signOut->signedOut, QStringList {u"acc-1"_s});
        // 2 - 1 = 1 account remains, isLoggedIn() stays true and the handler must not leave the
        // current screen.
        QVERIFY(signOut->routes.isEmpty());
    }

    // Code 99999 calls for a sign-out, but there is no account id to pass on, so the handler must
    // neither call signOut() nor navigate.
    void nothingToSignOutWithoutAccount()
    {
        m_server.on("GET", "/api/v2/me", Reply::json(500, "{\"error\":{\"code\":99999,\"message\":\"m\"}}"));
        const std::exception_ptr failure = failureOf("GET", u"/me"_s);
        auto signOut = std::make_shared<RecordingSignOut>();
        signOut->account.reset();
        ProviderContainer container({exceptionSignOutProvider.overrideWith(
            [signOut](Ref&) { return std::static_pointer_cast<ExceptionSignOut>(signOut); })});
        QVERIFY(test::runToEnd(container.read(exceptionHandlerProvider)->handle(failure))->done);
        QVERIFY(signOut->signedOut.isEmpty());
        QVERIFY(signOut->routes.isEmpty());
    }

    // A failure that did not come from the HTTP client is swallowed by handle(): no rethrow, no
    // toast and no log line. For such failures it is tell() that shows a text, as in
    // localCausesAreNamed().
    void otherFailuresAreDropped()
    {
        auto sink = std::make_shared<test::CaptureSink>();
        QLLogger::resetForTesting();
        QLLogger::initialize({sink});
        ProviderContainer container;
        Toasts toasts;
        toasts.attach();
        const auto outcome =
            test::runToEnd(container.read(exceptionHandlerProvider)->handle(std::make_exception_ptr(Exception("not http"))));
        QVERIFY(outcome->done && !outcome->failure);
        // Looks at lines of all levels, not just errors as the other tests do.
        QVERIFY(sink->lines().isEmpty());
        QVERIFY(toasts.texts.isEmpty());
    }

    // A request that could not be made for a cause on this computer (a sign-in whose tokens found the data
    // folder full or the keyring refusing) names that cause as the start-up screen does, also when the
    // cause is nested in the store's own failure; any other such failure is the generic text.
    void localCausesAreNamed_data()
    {
        QTest::addColumn<int>("cause"); // 0: full folder, 1: full folder nested, 2: keyring, 3: other
        QTest::addColumn<QString>("told");
        QTest::newRow("full data folder") << 0 << storageFullText(u"/data/Quillorane"_s);
        // The same text as unnested: the outer exception's own message must not hide the cause.
        QTest::newRow("full data folder, nested") << 1 << storageFullText(u"/data/Quillorane"_s);
        QTest::newRow("keyring refused") << 2 << keychainTroubleText(KeychainTrouble::UnlockRefused);
        QTest::newRow("anything else") << 3 << u"Something went wrong"_s;
    }

    void localCausesAreNamed()
    {
        QFETCH(int, cause);
        QFETCH(QString, told);
        // The expected text is built from the folder alone, so the file name and system message in
        // the first argument must not decide what is shown.
        const StorageFullException full("Cannot write ql_rest_api.db: No space left on device", u"/data/Quillorane"_s);
        std::exception_ptr failure;
        // The exceptions are really thrown because nesting works on the exception being handled at
        // that moment.
        try {
            if (cause == 0)
                throw full;
            if (cause == 1) {
                try {
                    throw full;
                } catch (...) {
                    // Has to run inside the catch block: it stores the currently handled
                    // StorageFullException in the new one. tell() must then look through the outer
                    // Exception to find it.
                    std::throw_with_nested(Exception("The sign-in could not be saved"));
                }
            }
            // The expected text depends on the kind of trouble alone; the two detail strings are
            // not part of it.
            if (cause == 2)
                throw KeychainUnavailable(KeychainTrouble::UnlockRefused, u"5"_s, u"Access denied"_s);
            throw Exception("not http");
        } catch (...) {
            // The pointer keeps the exception alive after the catch block has ended.
            failure = std::current_exception();
        }
        ProviderContainer container;
        Toasts toasts;
        toasts.attach();
        QVERIFY(test::runToEnd(container.read(exceptionHandlerProvider)->tell(failure, u"Login"_s))->done);
        QCOMPARE(toasts.texts, QStringList {told});
    }

    void errorMessagesAndLogoutCodes()
    {
        const std::unique_ptr<L10n> en = lookupL10n(LocaleId::parse(u"en"_s));
        // -1 shares its text with 11022, the code of a refused sign-in.
        QCOMPARE(ExceptionHandler::getErrorMessage(*en, -1), u"The Username or Password you entered is not valid."_s);
        QCOMPARE(ExceptionHandler::getErrorMessage(*en, 9000), u"Account already exist."_s);
        // An empty string means there is no text for the code, which matches the rows of
        // handle_data() that expect no toast.
        QCOMPARE(ExceptionHandler::getErrorMessage(*en, 500), QString());
        const std::unique_ptr<L10n> fr = lookupL10n(LocaleId::parse(u"fr"_s));
        // Compares the languages with each other and not with a fixed French text, so rewording
        // the translation does not break the test.
        QVERIFY(ExceptionHandler::getErrorMessage(*fr, 9000) != ExceptionHandler::getErrorMessage(*en, 9000));
        for (qint64 code : {99989, 99990, 99991, 99999, 11102, 11104, 11105, 11022})
            QVERIFY(ExceptionHandler::isLogout(code));
        // 401 has a text of its own but does not end the session; having a text and signing out
        // are separate properties.
        for (qint64 code : {0, 401, 11026, 99994})
            QVERIFY(!ExceptionHandler::isLogout(code));
    }

    void requestStateTextsAndEquality()
    {
        using S = RequestState<QString>;
        QCOMPARE(S::idle().toString(), u"RequestState<String>.idle()"_s);
        QCOMPARE(S::loading().toString(), u"RequestState<String>.loading()"_s);
        QCOMPARE(S::success(u"a"_s).toString(), u"RequestState<String>.success(value: a)"_s);
        const auto failure = std::make_exception_ptr(Exception("boom"));
        QCOMPARE(S::error(failure, u"#0 main"_s).toString(), u"RequestState<String>.error(error: boom, stackTrace: #0 main)"_s);
        // The text form uses its own type names: QString appears as String and QList<int> as
        // List<int>.
        QCOMPARE(RequestState<QList<int>>::success({1, 2}).toString(), u"RequestState<List<int>>.success(value: [1, 2])"_s);

        QCOMPARE(S::success(u"a"_s), S::success(u"a"_s));
        QVERIFY(S::success(u"a"_s) != S::success(u"b"_s));
        QVERIFY(S::idle() != S::loading());
        // Both sides hold the same exception pointer. Pointers to separately made exceptions
        // compare unequal even if their messages match.
        QCOMPARE(S::error(failure, u"t"_s), S::error(failure, u"t"_s));
        // A different trace is enough to make two errors differ, even with the same exception.
        QVERIFY(S::error(failure, u"t"_s) != S::error(failure, u"u"_s));
        QCOMPARE(qHash(S::success(u"a"_s)), qHash(S::success(u"a"_s)));
        QCOMPARE(RequestState<QList<int>>::success({1, 2}), RequestState<QList<int>>::success({1, 2}));

        // Takes one callback per state and returns the result of the one that matches; "v" can
        // only come from the success callback.
        const QString seen = S::success(u"v"_s).when<QString>([] { return u"idle"_s; }, [] { return u"loading"_s; },
                                                              [](const QString& v) { return v; },
                                                              [](std::exception_ptr, const QString&) { return u"error"_s; });
        QCOMPARE(seen, u"v"_s);
    }

    void makeRequestPublishesAndNeverFails()
    {
        const NotifierProvider<TestNotifier> provider("testRequestProvider",
                                                      [](Ref&) { return std::make_shared<TestNotifier>(); });
        ProviderContainer container;
        auto notifier = container.notifier(provider);
        // Declared before the subscription, whose callback writes to it by reference, so it is
        // destroyed after it.
        QList<RequestState<QString>> published;
        const Subscription subscription =
            container.listen(provider, [&](const auto&, const RequestState<QString>& next) { published << next; });

        const auto ok = test::runToEnd(notifier->makeRequest([]() -> QCoro::Task<QString> { co_return u"x"_s; }));
        QCOMPARE(*ok->value, RequestState<QString>::success(u"x"_s));
        const auto bad = test::runToEnd(notifier->makeRequest([]() -> QCoro::Task<QString> {
            throw Exception("down");
            // Not reached, but a co_return is what makes this lambda a coroutine. Without it the
            // exception would be thrown at the call itself and not stored in the task.
            co_return {};
        }));
        QVERIFY(!bad->failure);
        // The failure travels inside the returned state, so the awaiting code needs no try block.
        QVERIFY(bad->value->isError());
        // What the caller gets back is also what the provider holds; for an error that includes
        // the same exception pointer.
        QCOMPARE(container.read(provider), *bad->value);
        QVERIFY(published.contains(RequestState<QString>::loading()));
    }

    void makeRequestOnDisposedNotifierPublishesNothing()
    {
        const NotifierProvider<TestNotifier> provider("testRequestProvider",
                                                      [](Ref&) { return std::make_shared<TestNotifier>(); });
        ProviderContainer container;
        auto notifier = container.notifier(provider);
        // The request waits on this gate by reference, so the gate must stay alive until the
        // coroutine has finished.
        test::Gate gate;
        auto outcome = test::observe(notifier->makeRequest([&gate]() -> QCoro::Task<QString> {
            co_await gate.wait();
            co_return u"late"_s;
        }));
        // The request has run as far as the closed gate, so the loading state is already set
        // before disposal.
        QCOMPARE(notifier->state(), RequestState<QString>::loading());
        // Disposes the notifier, while the shared pointer held by the test keeps the object alive
        // to be inspected.
        container.invalidate(provider);
        QVERIFY(!notifier->mounted());
        // Opened only now, so the result is certain to arrive after disposal.
        gate.open();
        QVERIFY(test::spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->failure);
        QCOMPARE(*outcome->value, RequestState<QString>::success(u"late"_s));
        // The caller still gets the late value, but the disposed notifier keeps its last state
        // instead of publishing.
        QCOMPARE(notifier->state(), RequestState<QString>::loading());
    }
};

#include "tst_exception_handler.moc"

} // namespace QL_FILE_SCOPE

// Runs on a QCoreApplication: the sockets and timers need an event loop, but no display is needed.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestExceptionHandler)
