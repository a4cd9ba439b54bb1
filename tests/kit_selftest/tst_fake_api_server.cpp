/*
 * Checks the fake HTTP server and the hosts-file helper over real loopback connections. Each case
 * gets a fresh server from init() and loses it in cleanup(), while one network manager serves the
 * whole run. A typical case scripts routes, sends requests through send() or a bare socket, waits
 * with the event loop turning, then compares what the client received with what the server
 * recorded. Bare sockets are used where QUrl would rewrite the bytes under test. The last two
 * cases change a process-wide variable and the loaded configuration, and leave the variable unset
 * at their end.
 */
#include "kernel/hosts_config.h"
#include "kit/fake_api_server.h"
#include "kit/patience.h"
#include "kit/scoped_hosts_file.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <memory>

namespace QL_FILE_SCOPE {

using namespace ql::test;
using namespace Qt::StringLiterals;

namespace {

// Turns the event loop while waiting, which the reply needs to make progress; false when it has
// not finished within the kit's patience. An HTTP error such as 404 counts as finished too, so
// callers check the status themselves.
bool waitFinished(QNetworkReply* reply)
{
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, ql::test::patienceMs());
}

int statusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

class TestFakeApiServer : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeApiServer> m_server;
    QNetworkAccessManager m_nam;

    QNetworkReply* send(const QByteArray& method, const QByteArray& target, const QByteArray& body = {},
                        const HeaderList& headers = {})
    {
        // The target is appended as bytes that are already percent-encoded. Escaped delimiters
        // such as %2F stay escaped, but QUrl still rewrites some other escapes, so this helper
        // does not suit targets that have to arrive byte for byte in unusual spellings.
        QNetworkRequest request(QUrl::fromEncoded(m_server->origin().toUtf8() + target, QUrl::StrictMode));
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        return m_nam.sendCustomRequest(request, method, body);
    }

private slots:
    // Without this the manager would follow the application's proxy setting, and requests meant
    // for the loopback server could go elsewhere.
    void initTestCase() { m_nam.setProxy(QNetworkProxy::NoProxy); }

    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
    }

    void cleanup() { m_server.reset(); }

    void listensOnLoopbackOnly()
    {
        const auto servers = m_server->servers();
        QCOMPARE(servers.size(), 1);
        QCOMPARE(servers.first()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(m_server->origin(), u"http://127.0.0.1:%1"_s.arg(m_server->port()));
    }

    // An empty reason makes the server fill in the standard text for the status, 201 giving
    // "Created"; 299 has none, so the phrase stays empty. A reason given in the reply replaces the
    // standard one.
    void scriptedReply_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("expectedReason");
        QTest::newRow("standard status text") << 201 << QByteArray() << QByteArray("Created");
        QTest::newRow("own status text") << 418 << QByteArray("Short and stout") << QByteArray("Short and stout");
        QTest::newRow("status without a standard text") << 299 << QByteArray() << QByteArray();
    }
    void scriptedReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, expectedReason);
        const QByteArray body = "{\"id\":7,\"name\":\"x\"}";
        m_server->on("GET", "/api/v2/things/7",
                     Reply {status, body, {{"Content-Type", "application/json"}, {"X-Trace", "abc-123"}}, reason});

        QNetworkReply* reply = send("GET", "/api/v2/things/7");
        QVERIFY(waitFinished(reply));
        QCOMPARE(statusOf(reply), status);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(), expectedReason);
        QCOMPARE(reply->rawHeader("X-Trace"), QByteArray("abc-123"));
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/json"));
        QCOMPARE(reply->readAll(), body);
    }

    void replySequenceLastRepeats()
    {
        // Three replies meet four requests: 401, 500 and 200 go out in turn, then the last one
        // again. The count of 4 also shows that the client repeated no request on its own after
        // the error statuses.
        m_server->on("GET", "/api/v2/contacts/me", {Reply {401}, Reply {500}, Reply::json(200, "{}")});
        QList<int> statuses;
        for (int i = 0; i < 4; ++i) {
            QNetworkReply* reply = send("GET", "/api/v2/contacts/me");
            QVERIFY(waitFinished(reply));
            statuses.append(statusOf(reply));
        }
        QCOMPARE(statuses, (QList<int> {401, 500, 200, 200}));
        QCOMPARE(m_server->requests().size(), 4);

        // After clear() the records start from none, and the new route answers 204 where the old
        // script would have repeated its 200.
        m_server->clear();
        QVERIFY(m_server->requests().isEmpty());
        m_server->on("GET", "/api/v2/contacts/me", Reply {204});
        QNetworkReply* rescripted = send("GET", "/api/v2/contacts/me");
        QVERIFY(waitFinished(rescripted));
        QCOMPARE(statusOf(rescripted), 204);
        QCOMPARE(m_server->requests().size(), 1);
    }

    void handlerAnswersFromTheRequest()
    {
        // The handler builds its reply from the recorded request. The header is sent as X-Echo and
        // looked up as x-echo, so the lookup ignores case; the query a=1+2 comes back with its
        // plus undecoded.
        m_server->on("GET", "/api/v2/echo", [](const RecordedRequest& request) {
            return Reply {200, request.header("x-echo") + '|' + request.rawQuery};
        });
        QNetworkReply* reply = send("GET", "/api/v2/echo?a=1+2", {}, {{"X-Echo", "hello"}});
        QVERIFY(waitFinished(reply));
        QCOMPARE(reply->readAll(), QByteArray("hello|a=1+2"));
    }

    void unmatchedRequestAnswers404_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/api/v2/nothing/here");
        QTest::newRow("other method") << QByteArray("POST") << QByteArray("/api/v2/known");
        QTest::newRow("longer path") << QByteArray("GET") << QByteArray("/api/v2/known/more");
    }
    void unmatchedRequestAnswers404()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        // The one route is GET /api/v2/known, and each row misses it in one way: another path,
        // another method, or a longer path, which shows that a route does not match as a prefix.
        // An unmatched request is recorded all the same.
        m_server->on("GET", "/api/v2/known", Reply {200, "known"});
        QNetworkReply* reply = send(method, target, "payload");
        QVERIFY(waitFinished(reply));
        QCOMPARE(statusOf(reply), 404);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, method);
        QCOMPARE(m_server->requests().first().rawTarget, target);
    }

    void rawTargetRecordedExactly_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QByteArray>("rawQuery");
        QTest::addColumn<bool>("hasQuery");
        QTest::addColumn<QString>("path");
        // The decoded path turns %2F into a plain slash, so it can no longer tell an encoded slash
        // from a segment border; rawPath keeps that difference. %2B decodes to a plus, which in a
        // path stands for itself and not for a blank.
        QTest::newRow("encoded delimiters in a segment")
            << QByteArray("/api/v2/orgcode/a%2Bb%2Fc%3D") << QByteArray("/api/v2/orgcode/a%2Bb%2Fc%3D") << QByteArray() << false
            << u"/api/v2/orgcode/a+b/c="_s;
        QTest::newRow("plus and encodings in the query")
            << QByteArray("/api/v2/autoSignUp?organizationId=o%2B1&time=1+2&key=a%2Fb%3D%20") << QByteArray("/api/v2/autoSignUp")
            << QByteArray("organizationId=o%2B1&time=1+2&key=a%2Fb%3D%20") << true << u"/api/v2/autoSignUp"_s;
        QTest::newRow("utf-8 segment") << QByteArray("/api/v2/contacts/%C3%A9l%C3%A8ve")
                                       << QByteArray("/api/v2/contacts/%C3%A9l%C3%A8ve") << QByteArray() << false
                                       << u"/api/v2/contacts/\u00e9l\u00e8ve"_s;
        // Decoding happens once: 100%25 becomes 100%, and the percent sign left over is not read
        // as the start of another escape.
        QTest::newRow("encoded percent sign") << QByteArray("/api/v2/x/100%25?p=%25") << QByteArray("/api/v2/x/100%25")
                                              << QByteArray("p=%25") << true << u"/api/v2/x/100%"_s;
    }
    void rawTargetRecordedExactly()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, rawPath);
        QFETCH(QByteArray, rawQuery);
        QFETCH(bool, hasQuery);
        QFETCH(QString, path);
        QVERIFY(waitFinished(send("GET", target)));
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest& request = m_server->requests().first();
        QCOMPARE(request.rawTarget, target);
        QCOMPARE(request.rawPath, rawPath);
        QCOMPARE(request.rawQuery, rawQuery);
        QCOMPARE(request.hasQuery, hasQuery);
        QCOMPARE(request.path, path);
    }

    // QUrl would turn "%41" into "A", "%7e" into "~" and "%2b" into "%2B": the server must not.
    // Both requests go in one write, so the second one arrives behind the first (pipelined).
    void rawTargetNotNormalised()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        // Content-Length: 5 covers exactly "hello", so the server has to start the next request at
        // the G of GET. Reading past the body would swallow part of that request; stopping short
        // would leave body bytes in front of its method.
        socket.write("POST /x/%41%7e%2b?q=%7e+&r HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Case-Kept: Value\r\n"
                     "Content-Length: 5\r\n\r\nhello"
                     "GET /y/%7E%2f HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QVERIFY(m_server->waitForRequests(2));

        const RecordedRequest& first = m_server->requests().at(0);
        QCOMPARE(first.method, QByteArray("POST"));
        QCOMPARE(first.rawPath, QByteArray("/x/%41%7e%2b"));
        QCOMPARE(first.rawQuery, QByteArray("q=%7e+&r"));
        QCOMPARE(first.path, u"/x/A~+"_s);
        QCOMPARE(first.headers.at(1), (QPair<QByteArray, QByteArray>("X-Case-Kept", "Value")));
        QCOMPARE(first.body, QByteArray("hello"));
        const RecordedRequest& second = m_server->requests().at(1);
        QCOMPARE(second.method, QByteArray("GET"));
        QCOMPARE(second.rawTarget, QByteArray("/y/%7E%2f"));
        QVERIFY(second.body.isEmpty());

        QByteArray answers;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Answers may arrive in pieces, so the bytes are gathered until both status lines
                // are there; with no route scripted, both requests get a 404.
                answers += socket.readAll();
                return answers.count("HTTP/1.1 404") == 2;
            },
            ql::test::patienceMs()));
    }

    // A decoded route is compared with the path after unescaping, so a%2Fb fits a/b. A raw route
    // is compared byte for byte: %2F fits neither a plain slash nor %2f, although the two escapes
    // stand for the same character.
    void pathMatching_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("decoded route, encoded slash")
            << QByteArray("/api/v2/orgcode/a/b") << false << QByteArray("/api/v2/orgcode/a%2Fb") << 200;
        QTest::newRow("raw route, same bytes")
            << QByteArray("/api/v2/orgcode/a%2Fb") << true << QByteArray("/api/v2/orgcode/a%2Fb") << 200;
        QTest::newRow("raw route, slash not encoded")
            << QByteArray("/api/v2/orgcode/a%2Fb") << true << QByteArray("/api/v2/orgcode/a/b") << 404;
        QTest::newRow("raw route, other encoding")
            << QByteArray("/api/v2/orgcode/a%2Fb") << true << QByteArray("/api/v2/orgcode/a%2fb") << 404;
        QTest::newRow("query not part of the path") << QByteArray("/api/v2/x") << false << QByteArray("/api/v2/x?y=1") << 200;
    }
    void pathMatching()
    {
        QFETCH(QByteArray, route);
        QFETCH(bool, raw);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        m_server->on("GET", route, Reply {200}, raw ? FakeApiServer::PathMatch::Raw : FakeApiServer::PathMatch::Decoded);
        QTcpSocket socket; // QUrl would normalise "%2f"
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return answer.contains("\r\n\r\n");
            },
            ql::test::patienceMs()));
        QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), answer.constData());
    }

    // Routes that ask for query values: decoded values compared, the most specific route answers.
    void queryMatching_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("no query: the plain route") << QByteArray("/api/v2/q") << 200;
        QTest::newRow("asked value") << QByteArray("/api/v2/q?code=A%20B") << 201;
        QTest::newRow("plus read as a blank") << QByteArray("/api/v2/q?code=A+B") << 201;
        QTest::newRow("other values around it") << QByteArray("/api/v2/q?x=1&code=A%20B&y") << 201;
        QTest::newRow("both values: the most specific") << QByteArray("/api/v2/q?region=EU&code=A%20B") << 202;
        QTest::newRow("another value: the plain route") << QByteArray("/api/v2/q?code=AB") << 200;
    }
    void queryMatching()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        // Every row fits the plain route, which is scripted first, so a first-match rule would
        // answer 200 throughout. For region=EU&code=A%20B three routes fit and the one asking for
        // two values wins with 202; with the code alone, 201 wins over 200.
        m_server->on("GET", "/api/v2/q", Reply {200});
        m_server->on("GET", "/api/v2/q", Reply {201}, FakeApiServer::PathMatch::Decoded, {{u"code"_s, u"A B"_s}});
        m_server->on("GET", "/api/v2/q", Reply {202}, FakeApiServer::PathMatch::Decoded,
                     {{u"code"_s, u"A B"_s}, {u"region"_s, u"EU"_s}});
        QNetworkReply* reply = send("GET", target);
        QVERIFY(waitFinished(reply));
        QCOMPARE(statusOf(reply), status);
    }

    void queryRouteWithoutPlainRouteAnswers404()
    {
        m_server->on("GET", "/api/v2/q", Reply {200}, FakeApiServer::PathMatch::Decoded, {{u"a"_s, u"1"_s}});
        QNetworkReply* reply = send("GET", "/api/v2/q?a=2");
        QVERIFY(waitFinished(reply));
        QCOMPARE(statusOf(reply), 404);
    }

    void bodyAndHeadersRecorded_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded")
                              << QByteArray("grant_type=password&username=a%2Bb%40c&password=p+q%26");
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end. The 22 bytes are 2 binary ones, 4 of line breaks, 14 of request line and a
        // closing line break of 2. The blank line and the request line inside must stay body, so
        // the server has to go by Content-Length.
        QTest::newRow("binary") << QByteArray("application/octet-stream") << QByteArray("\x00\xff\r\n\r\nGET / HTTP/1.1\r\n", 22);
    }
    void bodyAndHeadersRecorded()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QVERIFY(
            waitFinished(send("POST", "/api/v2/authorizations/oauth2/token", body,
                              {{"Content-Type", contentType}, {"Authorization", "token abc.def"}, {"Client-Id", "client-1"}})));
        QCOMPARE(m_server->requests().size(), 1);
        const RecordedRequest& request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, body);
        // The content type, authorization and client id are looked up in a different case from the
        // one handed to the client, since HTTP header names are case-insensitive.
        QCOMPARE(request.header("content-type"), contentType);
        QCOMPARE(request.header("AUTHORIZATION"), QByteArray("token abc.def"));
        QCOMPARE(request.header("client-id"), QByteArray("client-1"));
        QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
        QVERIFY(request.hasHeader("Host"));
        QVERIFY(!request.hasHeader("X-Absent"));
    }

    // Two requests are held, a third is answered in between, then the held ones are answered in
    // reverse. The expected list therefore grows from (3, 200) to (3, 200), (2, 401), (1, 200):
    // the numbers are places of arrival, while the order is that of the answers.
    void heldReplyAnsweredLater()
    {
        m_server->on("GET", "/api/v2/incidents/1", Action::hold());
        m_server->on("GET", "/api/v2/contacts/me", Reply {200, "me"});
        // Every answer is told when it goes out, held ones too: (arrival place, status).
        QList<QPair<quint64, int>> answered;
        connect(m_server.get(), &FakeApiServer::requestAnswered, this, [&answered](const RecordedRequest& request, int status) {
            answered.append({request.sequence, status});
        });
        QNetworkReply* first = send("GET", "/api/v2/incidents/1");
        QNetworkReply* second = send("GET", "/api/v2/incidents/1");
        QVERIFY(m_server->waitForRequests(2));
        const auto held = m_server->heldReplies();
        QCOMPARE(held.size(), 2);
        QVERIFY(answered.isEmpty());
        QVERIFY(held[0]->request().receivedNs > 0 && held[0]->request().receivedNs <= held[1]->request().receivedNs);

        // Qt's manager opens several connections to one host, up to six for HTTP/1.1, so this
        // request does not queue behind the two that are still held.
        QNetworkReply* meanwhile = send("GET", "/api/v2/contacts/me");
        QVERIFY(waitFinished(meanwhile));
        QCOMPARE(meanwhile->readAll(), QByteArray("me"));
        QCOMPARE(answered, (QList<QPair<quint64, int>> {{3, 200}}));
        QVERIFY(!first->isFinished());
        QVERIFY(!second->isFinished());

        QVERIFY(held[1]->reply(401, "second"));
        QVERIFY(held[1]->request().header("Host").startsWith("127.0.0.1:"));
        QVERIFY(waitFinished(second));
        QCOMPARE(statusOf(second), 401);
        QCOMPARE(second->readAll(), QByteArray("second"));
        QVERIFY(!first->isFinished());
        QCOMPARE(m_server->heldReplies().size(), 1);

        QVERIFY(held[0]->reply(Reply::json(200, "{\"ok\":true}")));
        QVERIFY(waitFinished(first));
        QCOMPARE(statusOf(first), 200);
        QCOMPARE(first->readAll(), QByteArray("{\"ok\":true}"));
        QVERIFY(m_server->heldReplies().isEmpty());
        // A held reply can be answered once. The second try returns false, and the list compared
        // next shows that no further answer was announced.
        QVERIFY(!held[0]->reply(500, "again"));
        QCOMPARE(answered, (QList<QPair<quint64, int>> {{3, 200}, {2, 401}, {1, 200}}));
    }

    void heldReplyAfterTheClientLeft()
    {
        m_server->on("GET", "/api/v2/incidents/1", Action::hold());
        QNetworkReply* reply = send("GET", "/api/v2/incidents/1");
        QVERIFY(m_server->waitForRequests(1));
        const auto held = m_server->heldReplies().value(0);
        QVERIFY(held);
        reply->abort();
        // The server learns of the abort from its closed connection, which takes some turns of the
        // event loop, so the state is awaited rather than read once.
        QL_TRY_VERIFY(!held->isWaiting());
        QVERIFY(!held->reply(200, "late"));
        // The handle outlives the server that gave it out; answering through it must then return
        // false and not reach for the destroyed server.
        m_server.reset();
        QVERIFY(!held->reply(200, "later"));
    }

    void stallLeavesTheClientWaiting()
    {
        m_server->on("GET", "/api/v2/contacts/me", Action::stall());
        QNetworkReply* reply = send("GET", "/api/v2/contacts/me");
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(m_server->heldReplies().isEmpty());
        // Only the abort may end the request: any answer would finish it without this error.
        QTimer::singleShot(100, reply, &QNetworkReply::abort);
        QVERIFY(waitFinished(reply));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }

    void closeWithoutAnswer()
    {
        m_server->on("GET", "/api/v2/contacts/me", Action::close());
        QNetworkReply* reply = send("GET", "/api/v2/contacts/me");
        QVERIFY(waitFinished(reply));
        QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        // Qt's client may send a request again when the connection closes before an answer, so the
        // number is left open and one arrival is enough.
        QVERIFY(!m_server->requests().isEmpty());
    }

    void hostsFilePointsAtTheServers_data()
    {
        QTest::addColumn<bool>("separateEu");
        QTest::newRow("one server") << false;
        QTest::newRow("second server for eu") << true;
    }
    void hostsFilePointsAtTheServers()
    {
        QFETCH(bool, separateEu);
        // Starting from an unset variable gives the checks after the block their meaning: the
        // helper has to unset it again, not put back a value inherited from the surrounding
        // environment.
        qunsetenv("QUILLORANE_HOSTS_FILE");
        FakeApiServer eu;
        QVERIFY(eu.start() != 0);
        const QString euOrigin = separateEu ? eu.origin() : m_server->origin();
        {
            const auto hosts =
                separateEu ? std::make_unique<ScopedHostsFile>(*m_server, eu) : std::make_unique<ScopedHostsFile>(*m_server);
            QCOMPARE(qEnvironmentVariable("QUILLORANE_HOSTS_FILE"), hosts->path());
            const auto& config = ql::HostsConfig::instance();
            for (const QString& environment : {u"dev3"_s, u"qa1"_s, u"stage"_s, u"prod"_s}) {
                QCOMPARE(config.memberApiHost(environment, u"us"_s), m_server->origin());
                QCOMPARE(config.memberApiHost(environment, u"eu"_s), euOrigin);
            }
        }
        QVERIFY(!qEnvironmentVariableIsSet("QUILLORANE_HOSTS_FILE"));
        // With no hosts file named, the host comes from HostsConfig's own defaults. The .invalid
        // domain is reserved and does not resolve, so a test that forgets to set up a server
        // reaches none.
        QVERIFY(ql::HostsConfig::instance().memberApiHost(u"prod"_s, u"eu"_s).endsWith(u".invalid"_s));
    }

    void hostsFileRestoresThePreviousSetting()
    {
        QTemporaryFile previous;
        QVERIFY(previous.open());
        // One host is enough to tell this file from the helper's. Nothing connects to port 1; the
        // address is only compared as text.
        previous.write("{\"memberApi\":{\"qa1\":{\"us\":\"http://127.0.0.1:1\"}}}");
        previous.close();
        qputenv("QUILLORANE_HOSTS_FILE", previous.fileName().toUtf8());
        ql::HostsConfig::reload();
        {
            const ScopedHostsFile hosts(*m_server);
            QCOMPARE(ql::HostsConfig::instance().memberApiHost(u"qa1"_s, u"us"_s), m_server->origin());
        }
        QCOMPARE(qEnvironmentVariable("QUILLORANE_HOSTS_FILE"), previous.fileName());
        QCOMPARE(ql::HostsConfig::instance().memberApiHost(u"qa1"_s, u"us"_s), u"http://127.0.0.1:1"_s);
        // The temporary file vanishes when this function returns, so the variable is cleared and
        // the configuration read again; otherwise later code in the process would inherit a path
        // to nothing.
        qunsetenv("QUILLORANE_HOSTS_FILE");
        ql::HostsConfig::reload();
    }
};

#include "tst_fake_api_server.moc"

} // namespace QL_FILE_SCOPE

// A QCoreApplication without a GUI is enough here: it supplies the event loop that the sockets and
// replies need.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFakeApiServer)
