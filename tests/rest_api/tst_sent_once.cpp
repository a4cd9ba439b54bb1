// The member-API client sends a request that may create something (POST, PUT, PATCH) once: when the
// connection closes before the answer, the server may have taken it, so the request fails (saying it
// went out) instead of going out again, as Qt's HTTP layer would send it by itself.

#include "kit/fake_api_server.h"
#include "kit/task_outcome.h"
#include "ql_rest_api/http/ql_http_client.h"

#include <QTcpServer>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::Action;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

RequestBody bodyOfKind(const QString& kind)
{
    if (kind == u"json"_s)
        return RequestBody::fromJson(ql::json::Json {{"buttonId", 7}, {"title", ""}});
    if (kind == u"form"_s)
        return RequestBody::fromForm({{u"a"_s, u"1"_s}});
    if (kind == u"multipart"_s)
        return RequestBody::fromParts({{"image", u"photo.jpg"_s, "image/jpeg", "bytes"}});
    return {};
}

qsizetype requestsTo(const FakeApiServer& server, const QByteArray& method, const QString& path)
{
    qsizetype count = 0;
    for (const auto& request : server.requests())
        count += request.method == method && request.path == path ? 1 : 0;
    return count;
}

} // namespace

class TestSentOnce : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_server->on("GET", "/warm", Reply::json(200, "{}"));
        m_server->on("GET", "/after", Reply::json(200, "{}"));
    }

    void cleanup() { m_server.reset(); }

    // The server reads the whole request, then the connection ends before a whole answer.
    void cutAfterTheRequestArrived_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("body"); // none, json, form, multipart
        QTest::addColumn<bool>("warm");    // an answered request went first on the same client
        QTest::addColumn<bool>("halfAnswer");
        QTest::addColumn<bool>("once");
        QTest::newRow("POST, JSON body, closed unanswered") << "POST"_ba << u"json"_s << false << false << true;
        QTest::newRow("POST after an answered request (kept-alive)") << "POST"_ba << u"json"_s << true << false << true;
        QTest::newRow("PUT, JSON body") << "PUT"_ba << u"json"_s << true << false << true;
        QTest::newRow("PATCH without a body") << "PATCH"_ba << u"none"_s << true << false << true;
        QTest::newRow("POST without a body") << "POST"_ba << u"none"_s << false << false << true;
        QTest::newRow("POST, form body") << "POST"_ba << u"form"_s << true << false << true;
        QTest::newRow("POST, multipart body") << "POST"_ba << u"multipart"_s << true << false << true;
        QTest::newRow("POST, answer cut half-way") << "POST"_ba << u"json"_s << true << true << true;
        // The same cut makes Qt send a GET again: the cut is one that would send a POST twice.
        QTest::newRow("GET: sent again by Qt") << "GET"_ba << u"none"_s << true << false << false;
    }

    void cutAfterTheRequestArrived()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, body);
        QFETCH(bool, warm);
        QFETCH(bool, halfAnswer);
        QFETCH(bool, once);
        const QByteArray answer = "{\"panicId\":89007,\"sessionId\":\"s1\"}";
        m_server->on(method, "/contacts/panics",
                     halfAnswer ? Action::cut(Reply::json(200, answer), answer.size() / 2) : Action::close());
        QLHttpClient client;
        if (warm)
            ql::test::run(client.send(client.request("GET", m_server->origin(), u"/warm"_s)));

        RequestOptions options = client.request(method, m_server->origin(), u"/contacts/panics"_s);
        options.body = bodyOfKind(body);
        auto outcome = ql::test::runToEnd(client.send(options));
        QVERIFY(outcome->done);
        const auto failure = ql::test::failureAs<HttpFailure>(*outcome);
        QVERIFY2(failure, qPrintable(outcome->failureText()));
        // A later answered request: everything the first one sent has arrived by then.
        ql::test::run(client.send(client.request("GET", m_server->origin(), u"/after"_s)));

        const qsizetype arrived = requestsTo(*m_server, method, u"/contacts/panics"_s);
        if (!once) {
            QVERIFY2(arrived > 1, "the cut did not make Qt send a request again");
            return;
        }
        QCOMPARE(arrived, 1);
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QVERIFY(!failure->response());
        QVERIFY(failure->written());
        QVERIFY(failure->mayHaveArrived());
        if (body == u"multipart"_s) {
            for (const auto& request : m_server->requests()) {
                if (request.method == method)
                    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
            }
        }
    }

    // A request that found no connection never went out: it may be sent again safely.
    void refusedConnectionNeverWentOut()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString origin = u"http://127.0.0.1:"_s + QString::number(closed.serverPort());
        closed.close();
        QLHttpClient client;
        RequestOptions options = client.request("POST", origin, u"/contacts/panics"_s);
        options.body = bodyOfKind(u"json"_s);
        auto outcome = ql::test::runToEnd(client.send(options));
        const auto failure = ql::test::failureAs<HttpFailure>(*outcome);
        QVERIFY2(failure, qPrintable(outcome->failureText()));
        QCOMPARE(failure->kind(), HttpFailureKind::connectionError);
        QVERIFY2(!failure->written(), failure->what());
        QVERIFY(!failure->mayHaveArrived());
    }

    // Bodies that go out once still go out whole, and answered requests succeed as before.
    void answeredOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("body");
        QTest::newRow("POST, JSON") << "POST"_ba << u"json"_s;
        QTest::newRow("PATCH, none") << "PATCH"_ba << u"none"_s;
        QTest::newRow("PUT, form") << "PUT"_ba << u"form"_s;
    }

    void answeredOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, body);
        m_server->on(method, "/things", Reply::json(200, "{\"ok\":true}"));
        QLHttpClient client;
        RequestOptions options = client.request(method, m_server->origin(), u"/things"_s);
        options.body = bodyOfKind(body);
        const Response response = ql::test::run(client.send(options));
        QCOMPARE(response.statusCode, 200);
        const auto& arrived = m_server->requests().last();
        QCOMPARE(arrived.method, method);
        QCOMPARE(arrived.header("Content-Length"), QByteArray::number(arrived.body.size()));
        if (body == u"json"_s)
            QCOMPARE(arrived.body, "{\"buttonId\":7,\"title\":\"\"}"_ba);
        if (body == u"form"_s)
            QCOMPARE(arrived.body, "a=1"_ba);
        if (body == u"none"_s)
            QVERIFY(arrived.body.isEmpty());
    }

private:
    std::unique_ptr<FakeApiServer> m_server;
};

#include "tst_sent_once.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSentOnce)
