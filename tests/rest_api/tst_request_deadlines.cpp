// The member-API client against servers that answer slowly, hugely, half or not at all: each phase of a
// request has one deadline for the whole phase (a trickle does not move it), a reply's body has a cap, a
// reply cut short of its length is a failure, urgent requests have connections of their own with the same
// headers, and no cookie is kept.

#include "pipeline_fixture.h"
#include "ql_rest_api/api/ql_org_api.h"
#include "ql_rest_api/api/ql_user_api.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ql::rest;
using ql::test::Action;
using ql::test::FakeApiServer;
using ql::test::PipelineFixture;
using ql::test::Reply;
using ql::test::run;

namespace {

using Outcome = std::shared_ptr<ql::test::Outcome<Response>>;

QList<Outcome> sendMany(QLHttpClient& client, const QString& origin, const QString& path, int count)
{
    QList<Outcome> sent;
    for (int i = 0; i < count; ++i)
        sent.append(ql::test::observe(client.send(client.request("GET", origin, path))));
    return sent;
}

bool noneDone(const QList<Outcome>& outcomes)
{
    return std::none_of(outcomes.cbegin(), outcomes.cend(), [](const Outcome& outcome) { return outcome->done; });
}

} // namespace

class TestRequestDeadlines : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_server->on("GET", "/trickle", Action::trickle(20ms, 1'000'000));
        m_server->on("GET", "/huge", Action::trickle(50ms));
        m_server->on("GET", "/chunks", Action::trickle(2ms, std::nullopt));
        m_server->on("GET", "/big", Reply(200, QByteArray(4096, 'x')));
        m_server->on("GET", "/fits", Reply(200, QByteArray(1024, 'x')));
    }

    void cleanup() { m_server.reset(); }

    // Each row: a route, the request's body cap (0: the client's) and receive time-out, and how it ends.
    void slowOrLargeRepliesEnd_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<int>("receiveMs");
        QTest::addColumn<QString>("failure"); // empty: the reply is taken

        QTest::newRow("one byte at a time ends at the receive deadline")
            << u"/trickle"_s << qint64(0) << 400 << u"receive timeout: Not received within 400 ms"_s;
        QTest::newRow("announced past the cap: ends at once")
            << u"/huge"_s << qint64(0) << 60'000 << u"unknown: The reply is larger than 134217728 bytes"_s;
        QTest::newRow("a record's cap") << u"/big"_s << kRecordReplyBytes << 60'000 << QString();
        QTest::newRow("past a small cap") << u"/big"_s << qint64(1024) << 60'000
                                          << u"unknown: The reply is larger than 1024 bytes"_s;
        QTest::newRow("exactly at the cap") << u"/fits"_s << qint64(1024) << 60'000 << QString();
        QTest::newRow("no length, received past the cap")
            << u"/chunks"_s << qint64(64) << 60'000 << u"unknown: The reply is larger than 64 bytes"_s;
    }

    void slowOrLargeRepliesEnd()
    {
        QFETCH(QString, path);
        QFETCH(qint64, cap);
        QFETCH(int, receiveMs);
        QFETCH(QString, failure);
        QLHttpClient client;
        RequestOptions options = client.request("GET", m_server->origin(), path);
        options.responseType = ResponseType::bytes;
        options.receiveTimeout = std::chrono::milliseconds(receiveMs);
        if (cap > 0)
            options.maxResponseBytes = cap;
        auto outcome = ql::test::observe(client.send(options));
        QVERIFY(ql::test::spinUntil([&] { return outcome->done; }));
        if (failure.isEmpty()) {
            QVERIFY(!outcome->failure);
            return;
        }
        QVERIFY2(outcome->failure, "the reply was taken");
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const HttpFailure& http) {
            QCOMPARE(HttpFailure::kindName(http.kind()) + u": "_s + http.message().value_or(QString()), failure);
        }
    }

    // Status, headers and Content-Length, then part of the body and a close: the request fails as a
    // connection failure with no reply, whatever its status; a whole body before the close is a reply.
    void repliesCutShortFail_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<bool>("fails");

        QTest::newRow("200 cut half-way") << 200 << qint64(888) << true;
        QTest::newRow("200 cut after the headers") << 200 << qint64(0) << true;
        QTest::newRow("500 error body cut half-way") << 500 << qint64(888) << true;
        QTest::newRow("whole body, then the close") << 200 << qint64(1776) << false;
    }

    void repliesCutShortFail()
    {
        QFETCH(int, status);
        QFETCH(qint64, sent);
        QFETCH(bool, fails);
        QByteArray body = "[" + QByteArray(1774, ' ') + "]";
        QCOMPARE(body.size(), 1776);
        m_server->on("GET", "/cut", Action::cut(Reply::json(status, body), sent));
        QLHttpClient client;
        auto outcome = ql::test::observe(client.send(client.request("GET", m_server->origin(), u"/cut"_s)));
        QVERIFY(ql::test::spinUntil([&] { return outcome->done; }));
        if (!fails) {
            QVERIFY(!outcome->failure);
            QCOMPARE(outcome->value->body, body);
            return;
        }
        QVERIFY2(outcome->failure, "a cut reply was taken");
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const HttpFailure& http) {
            QCOMPARE(http.kind(), HttpFailureKind::connectionError);
            QVERIFY(!http.response());
            QVERIFY2(http.message().value_or(QString()).startsWith(u"The reply was cut off"_s),
                     qPrintable(http.message().value_or(QString())));
            QCOMPARE(QLAppException::create(http)->kind(), QLAppException::Kind::notConnected);
        }
    }

    // The member's contact and the organisation's settings are records: a reply past a record's cap ends
    // as soon as its length is announced.
    void recordRepliesHaveTheRecordCap_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("own contact") << "GET"_ba
                                     << "/api/v2/contacts/me"_ba;
        QTest::newRow("organisation settings") << "POST"_ba
                                               << "/api/v2/organizations/settings"_ba;
    }

    void recordRepliesHaveTheRecordCap()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        PipelineFixture fixture(*m_server);
        m_server->on(method, path, Reply::json(200, "{\"a\":\"" + QByteArray(kRecordReplyBytes, 'x') + "\"}"));
        const std::exception_ptr failure =
            path.endsWith("/me")
                ? ql::test::runToEnd(fixture.container->read(qlUserApiProvider)->getMyContact())->failure
                : ql::test::runToEnd(fixture.container->read(qlOrgApiProvider)->getOrganizationSettings())->failure;
        QVERIFY2(failure, "a record past its cap was taken");
        const QString text = QString::fromStdString(ql::describe(failure));
        const QString expected = u"[unknown] "_s + QString::fromLatin1(method) + u' ' + QString::fromLatin1(path.mid(7))
                                 + u": The reply is larger than 1048576 bytes"_s;
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // Six held polls take all of Qt's connections to the host and more wait behind them; a panic and a
    // sign-out still go out at once, with the signed-in account's headers.
    void urgentRequestsPassHeldOnes()
    {
        PipelineFixture fixture(*m_server);
        m_server->on("POST", "/api/v2/authorizations/oauth2/token",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"1"_s)));
        run(fixture.container->read(qlUserApiProvider)->login(u"u"_s, u"pw-secret-1"_s, u"7"_s));
        m_server->on("GET", "/api/v2/notifications/messages", Action::hold());
        m_server->on("POST", "/api/v2/contacts/panics", Reply::json(200, "{\"panicId\":1}"));
        m_server->on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, "{\"individualAccountId\":\"acc-1\"}"));
        m_server->clear();

        auto client = fixture.client();
        const QString base = fixture.container->read(qLDovrennaApiConfigProvider).baseUrl;
        const QList<Outcome> polls = sendMany(*client, base, u"/notifications/messages"_s, 8);
        QVERIFY(m_server->waitForRequests(6));

        RequestOptions panic = client->request("POST", base, u"/contacts/panics"_s);
        panic.body = RequestBody::fromJson(ql::json::Json::object());
        panic.urgent = true;
        QCOMPARE(run(client->send(panic)).statusCode, 200);
        run(fixture.container->read(qlUserApiProvider)->logout(u"acc-1"_s));
        QVERIFY(noneDone(polls));
        QCOMPARE(m_server->heldReplies().size(), 6);

        const auto panics = ql::test::requestsTo(*m_server, u"/api/v2/contacts/panics"_s);
        QCOMPARE(panics.size(), 1);
        QCOMPARE(panics[0].header("Authorization"),
                 "token " + ql::test::signIn(u"acc-1"_s, "7", u"1"_s).accessToken.value.toLatin1());
        QCOMPARE(panics[0].header("Client-Id"), "client-acc-1"_ba);
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/authorizations/logout"_s).size(), 1);

        // The polls that waited behind the held ones go out as those are answered.
        QVERIFY(ql::test::spinUntil([&] {
            for (const auto& held : m_server->heldReplies())
                held->reply(Reply::json(200, "[]"));
            return std::all_of(polls.cbegin(), polls.cend(), [](const Outcome& outcome) { return outcome->done; });
        }));
        QCOMPARE(ql::test::requestsTo(*m_server, u"/api/v2/notifications/messages"_s).size(), 8);
    }

    // Requests sent to a server that never answers end at the receive deadline, and those that wait
    // behind them for a connection at the connect deadline: nothing waits for ever.
    void heldAndQueuedRequestsEndAtTheirDeadline()
    {
        m_server->on("GET", "/held", Action::stall());
        HttpClientOptions options;
        options.connectTimeout = 400ms;
        options.receiveTimeout = 400ms;
        QLHttpClient client(options);
        const QList<Outcome> polls = sendMany(client, m_server->origin(), u"/held"_s, 8);
        QVERIFY(ql::test::spinUntil(
            [&] { return std::all_of(polls.cbegin(), polls.cend(), [](const Outcome& outcome) { return outcome->done; }); }));
        QMap<QString, int> kinds;
        for (const Outcome& poll : polls) {
            QVERIFY(poll->failure);
            try {
                std::rethrow_exception(poll->failure);
            } catch (const HttpFailure& failure) {
                ++kinds[HttpFailure::kindName(failure.kind())];
            }
        }
        QCOMPARE(kinds, (QMap<QString, int> {{u"receive timeout"_s, 6}, {u"connection timeout"_s, 2}}));
    }

    void noCookieIsKept_data()
    {
        QTest::addColumn<bool>("urgent");
        QTest::newRow("ordinary") << false;
        QTest::newRow("urgent") << true;
    }

    void noCookieIsKept()
    {
        QFETCH(bool, urgent);
        m_server->on("GET", "/set", Reply(200, "{}", {{"Set-Cookie", "sid=abc; Path=/"}}));
        m_server->on("GET", "/next", Reply(200, "{}"));
        QLHttpClient client;
        for (const QString& path : {u"/set"_s, u"/next"_s}) {
            RequestOptions options = client.request("GET", m_server->origin(), path);
            options.urgent = urgent;
            run(client.send(options));
        }
        QCOMPARE(m_server->requests().size(), 2);
        QVERIFY(!m_server->requests().last().hasHeader("Cookie"));
    }

private:
    std::unique_ptr<FakeApiServer> m_server;
};

#include "tst_request_deadlines.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestRequestDeadlines)
