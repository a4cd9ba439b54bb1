/*
 * Checks a fake API server at three levels: the route data read from JSON, the routes served by a
 * FakeApiServer inside the test process, and the finished program run as a child process. Most
 * data takes one path: JSON text goes through parseRouteData(), which gives a list of RouteEntry
 * or an error text, then addRoutes() puts the list on a started server, and real HTTP requests
 * through the shared network manager show what a client gets. moveAlertsToToday() changes the
 * parsed list in place, while rememberAlertAnswers() makes a server keep what earlier requests
 * wrote. For the child process, waitForOrigin() has to come first, because the address is known
 * only from the program's output.
 */
#include "kernel/hosts_config.h"
#include "kit/fake_api_server.h"
#include "kit/patience.h"
#include "route_data.h"
#include "sample_alerts.h"

#include <QDateTime>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <nlohmann/json.hpp>

namespace QL_FILE_SCOPE {

using namespace ql::test;
using namespace Qt::StringLiterals;

namespace {

// Parses without exceptions, so a bad answer shows up as a failed check in the test and not as an
// exception out of it.
nlohmann::json parseJson(const QByteArray& text)
{
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, for
    // which is_object(), is_array() and is_string() are all false.
    return nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

// 86,400,000 ms. The LL suffix makes the whole product 64 bits wide.
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// The program's built-in routes, as shipped.
std::optional<QList<RouteEntry>> builtInSample()
{
    // The path is joined from the source directory at compile time, so the file is found whatever
    // the working directory is.
    QFile file(QStringLiteral(QL_SOURCE_DIR "/tools/fake_server/sample_data.json"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The error text is dropped here; callers see just an empty optional, the same as for a file
    // that cannot be opened.
    QString error;
    return parseRouteData(file.readAll(), &error);
}

// The newest "createdAt" of the alert lists, or only of the first list (the route that asks no query).
qint64 newestCreated(const QList<RouteEntry>& routes, bool firstListOnly = false)
{
    // Stays 0 when no list holds a usable time, so callers compare against 0 and not against an
    // error.
    qint64 newest = 0;
    for (const auto& route : routes) {
        // With firstListOnly, a list route that names query values is skipped. Without it, the
        // lists of all polls count, so the result can be newer than anything in the first list.
        if (route.path != "/api/v2/notifications/messages" || (firstListOnly && !route.query.isEmpty()))
            continue;
        const auto list = parseJson(route.body);
        if (!list.is_array())
            continue;
        for (const auto& alert : list) {
            // The presence check comes before operator[], because reading a missing key of a const
            // JSON object is undefined. Times that are not whole numbers are passed over.
            if (alert.is_object() && alert.contains("createdAt") && alert["createdAt"].is_number_integer())
                newest = std::max(newest, alert["createdAt"].get<qint64>());
        }
    }
    return newest;
}

// The access token of the sample's member "demo".
QByteArray demoToken()
{
    // The last test sends this after the word "token" in the Authorization header when it
    // registers a device. The compiler joins the two literals without a gap.
    return "eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0.eyJvcmdJZCI6IjEiLCJzdWIiOiJmYWtlLWFjY291bnQtMDAwMSJ9"
           ".fake-signature";
}

// The parts of a JWT use the URL alphabet, with '-' and '_' for '+' and '/', and have no '=' at
// the end, so the default base64 options do not fit them.
QByteArray base64UrlDecode(const QByteArray& text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A running ql-fake-server, stopped when the object goes.
class ServerProcess {
public:
    // start() returns at once, before the program can serve anything; call waitForOrigin() before
    // sending requests. A program that cannot be started shows up there as an empty origin.
    explicit ServerProcess(const QStringList& arguments) { m_process.start(QStringLiteral(QL_FAKE_SERVER_PATH), arguments); }
    ~ServerProcess()
    {
        // kill() merely asks the system to end the process. The wait after it, at most 5 s, lets
        // the process end before the QProcess member is destroyed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The origin from "Listening on http://127.0.0.1:<port>"; empty when the program did not start.
    QString waitForOrigin()
    {
        // MultilineOption lets ^ and $ match at each line, so the address is found even when other
        // output comes before or after it. The capture holds the origin without the words in
        // front.
        static const QRegularExpression listening(u"^Listening on (http://127\\.0\\.0\\.1:\\d+)$"_s,
                                                  QRegularExpression::MultilineOption);
        QString origin;
        // An empty origin tells the caller that the wait failed.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // Reading takes the bytes out of the process's buffer, so they are added to
                // m_output. waitForOutput() shares that text, and neither wait loses what the
                // other has read.
                m_output += m_process.readAllStandardOutput();
                const auto match = listening.match(QString::fromUtf8(m_output));
                origin = match.hasMatch() ? match.captured(1) : QString();
                // Also stops when the process has ended or could not start, so a broken program
                // fails the test quickly instead of using up the whole patience time.
                return !origin.isEmpty() || m_process.state() == QProcess::NotRunning;
            },
            ql::test::patienceMs()));
        return origin;
    }

    // Waits until the text stands anywhere in the standard output so far. Text that arrived during
    // an earlier wait counts too, so the order of the calls need not follow the order of the log.
    // False means that the time ran out.
    bool waitForOutput(const QByteArray& text)
    {
        return QTest::qWaitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains(text);
            },
            ql::test::patienceMs());
    }

    // Holds what the two waits have read up to now and does not read by itself. To check that
    // something is absent, first wait for a line that is printed later.
    const QByteArray& output() const { return m_output; }

private:
    // Keeps standard output apart from standard error, the QProcess default; the waits read
    // standard output alone.
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once per row and reads its columns with QFETCH. A
// failed check returns from the slot at once, so servers, processes and temporary folders are
// locals that clean up in their destructors.
class TestFakeServerTool : public QObject {
    Q_OBJECT

private:
    // Shared by all tests. The replies are its children and the tests do not delete them, so they
    // live as long as this object, even those of a request that timed out.
    QNetworkAccessManager m_nam;

    // The reply when it finished, else null.
    QNetworkReply* get(const QString& url)
    {
        // StrictMode refuses a malformed address instead of mending it, so the server sees the
        // target just as the test wrote it.
        QNetworkReply* reply = m_nam.get(QNetworkRequest(QUrl(url, QUrl::StrictMode)));
        // The wait runs the event loop, which the network manager needs to make progress. An HTTP
        // error such as 404 also counts as finished; null means that no complete answer came in
        // time.
        return QTest::qWaitFor([reply] { return reply->isFinished(); }, ql::test::patienceMs()) ? reply : nullptr;
    }

    // Like get(), for a request with a body. The verb is passed as bytes, so rows with PATCH and
    // rows with POST use the same call.
    QNetworkReply* send(const QByteArray& method, const QString& url, const QByteArray& body)
    {
        QNetworkRequest request {QUrl(url, QUrl::StrictMode)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QNetworkReply* reply = m_nam.sendCustomRequest(request, method, body);
        return QTest::qWaitFor([reply] { return reply->isFinished(); }, ql::test::patienceMs()) ? reply : nullptr;
    }

private slots:
    // Runs once before the first test. Without it, a proxy set on the machine could catch the
    // requests to 127.0.0.1.
    void initTestCase() { m_nam.setProxy(QNetworkProxy::NoProxy); }

    // The sample answers must read as the member API's records.
    void sampleDataHoldsPlausibleRoutes()
    {
        QFile file(QStringLiteral(QL_SOURCE_DIR "/tools/fake_server/sample_data.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto routes = parseRouteData(file.readAll(), &error);
        QVERIFY2(routes, qPrintable(error));
        // Keyed by method and path, for example "GET /api/v2/contacts/me". When several entries
        // share both, the later one replaces the earlier, so the checks below see the last.
        QMap<QByteArray, nlohmann::json> bodies;
        for (const auto& route : *routes)
            bodies[route.method + ' ' + route.path] = parseJson(route.body);

        // value() gives a null JSON value for a route that is not there, so the is_object() check
        // fails in an orderly way. It has to come before operator[], which throws on a const value
        // that is not an object.
        const auto company = bodies.value("GET /api/v2/orgcode/DEMO");
        QVERIFY(company.is_object());
        QVERIFY(company["region"] == "US" || company["region"] == "EU");
        QVERIFY(company["organizationId"].is_string());

        const auto signIn = bodies.value("POST /api/v2/authorizations/oauth2/token");
        QVERIFY(signIn.is_object());
        for (const char* key : {"clientId", "individualAccountId"})
            QVERIFY2(signIn[key].is_string(), key);
        // Both tokens have the same three fields, and the dates are texts. The key is passed along
        // so that a failure names the field.
        for (const char* token : {"accessToken", "refreshToken"}) {
            for (const char* key : {"grantDate", "expireDate", "value"})
                QVERIFY2(signIn[token][key].is_string(), key);
        }
        // A JWT is header, payload and signature joined by dots. The payload, part 1, must name
        // the same organisation that the organisation code leads to, or the signed-in member would
        // belong to another one.
        const auto jwtParts = QByteArray::fromStdString(signIn["accessToken"]["value"].get<std::string>()).split('.');
        QCOMPARE(jwtParts.size(), 3);
        QVERIFY(parseJson(base64UrlDecode(jwtParts[1]))["orgId"] == company["organizationId"]);

        const auto me = bodies.value("GET /api/v2/contacts/me");
        QVERIFY(me.is_object());
        // The contact record and the sign-in answer must speak of the same account.
        QVERIFY(me["accountId"] == signIn["individualAccountId"]);
        for (const char* key : {"contactId", "firstName", "lastName", "status"})
            QVERIFY2(me[key].is_string(), key);
    }

    // Rows with a proper method, the path "/a" and the number 200 as status are refused for what
    // they add, since an entry of just these three members is valid. The other rows spoil the list
    // itself or one of the three.
    void invalidDataRejected_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not a list") << QByteArray("{\"method\":\"GET\"}");
        QTest::newRow("not json") << QByteArray("[{");
        QTest::newRow("no method") << QByteArray("[{\"path\":\"/a\",\"status\":200}]");
        QTest::newRow("lower-case method") << QByteArray("[{\"method\":\"get\",\"path\":\"/a\",\"status\":200}]");
        QTest::newRow("relative path") << QByteArray("[{\"method\":\"GET\",\"path\":\"a\",\"status\":200}]");
        QTest::newRow("status as text") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":\"200\"}]");
        QTest::newRow("status out of range") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":42}]");
        QTest::newRow("bytes not base64") << QByteArray(
            "[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyBase64\":\"*\"}]");
        // The base64 text is valid here, so it is the pair that is refused: an entry can have its
        // body from one source only. The row with a body file and a body checks the same rule.
        QTest::newRow("bytes and a body") << QByteArray(
            "[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyBase64\":\"AA==\",\"body\":1}]");
        QTest::newRow("query not an object")
            << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"query\":\"a=1\"}]");
        QTest::newRow("query value a number")
            << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"query\":{\"a\":1}}]");
        // No folder is passed to parseRouteData() in this test. bodyFileAndQueryRoutes() shows the
        // good case, with the folder given.
        QTest::newRow("body file missing") << QByteArray(
            "[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyFile\":\"no-such-file.html\"}]");
        QTest::newRow("body file and a body")
            << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyFile\":\"x\",\"body\":1}]");
        QTest::newRow("body file not a text")
            << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyFile\":1}]");
        QTest::newRow("form not an object") << QByteArray(
            "[{\"method\":\"POST\",\"path\":\"/a\",\"status\":200,\"form\":\"a=1\"}]");
        QTest::newRow("form value a number")
            << QByteArray("[{\"method\":\"POST\",\"path\":\"/a\",\"status\":200,\"form\":{\"a\":1}}]");
        QTest::newRow("token a number") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"token\":1}]");
        // A token is either left out or a text with content; an empty one is an error and does not
        // mean "any token".
        QTest::newRow("token empty") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"token\":\"\"}]");
        QTest::newRow("delay as text") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"delayMs\":\"5\"}]");
        QTest::newRow("negative delay") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"delayMs\":-1}]");
        QTest::newRow("stall not a Boolean") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"stall\":1}]");
        // A form and a delay are each accepted alone, as routesByFormAndToken() and
        // delayedAndStalledAnswers() show; together in one entry they are refused.
        QTest::newRow("delay with a form") << QByteArray(
            "[{\"method\":\"POST\",\"path\":\"/a\",\"status\":200,\"form\":{\"a\":\"1\"},\"delayMs\":5}]");
        QTest::newRow("content type a number")
            << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyBase64\":\"AA==\",\"contentType\":1}]");
    }
    // Bad data must give both signs: no list, and a text that says why. Other tests print that
    // text when their own data is refused.
    void invalidDataRejected()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!parseRouteData(json, &error));
        QVERIFY(!error.isEmpty());
    }

    // The sample's alerts stay recent: times move by whole days, only when the newest alert is a day old.
    void alertTimesMoveToToday_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("shiftDays");
        // Has to equal the "createdAt" of alert "b" in the data of the test below, since each
        // row's time is counted from it.
        const qint64 created = 1765710000000; // the newest alert
        const qint64 hour = 60 * 60 * 1000;
        // The age is 365 days and 17 hours. The move is 365 whole days, which leaves the newest
        // alert 17 hours old and keeps its time of day.
        QTest::newRow("a year old") << created + 365 * 24 * hour + 17 * hour << qint64(365);
        // The limit belongs to the moving side: at exactly 24 hours the alert moves by one day, at
        // 23 hours it stays.
        QTest::newRow("exactly a day old") << created + 24 * hour << qint64(1);
        QTest::newRow("less than a day old") << created + 23 * hour << qint64(0);
        // The clock stands five days before the alert. Times are not moved back, so the shift is 0
        // and not -5.
        QTest::newRow("newer than now") << created - 5 * 24 * hour << qint64(0);
    }

    // Moves four kinds of route with one clock value and compares each time with its old value
    // plus the shift. The alert list sets the shift; the answer to a write and the incident follow
    // it, and the scheduling event stays.
    void alertTimesMoveToToday()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, shiftDays);
        QString error;
        auto routes = parseRouteData(
            R"([{"method":"GET","path":"/api/v2/notifications/messages","status":200,"body":[{"id":"a","createdAt":1765700000000,"state":{"readAt":null}},{"id":"b","createdAt":1765710000000,"expiredAt":1765720000000}]},
                {"method":"PATCH","path":"/api/v2/notifications/messages/a","status":200,"body":{"state":{"readAt":1765700100000,"read":true}}},
                {"method":"GET","path":"/api/v2/incidents/1","status":200,"body":{"createdAt":1765600000000,"incidentCreatedDate":1765600000000,"name":"x"}},
                {"method":"GET","path":"/api/v2/scheduling/events","status":200,"body":[{"createdAt":1765600000000}]}])",
            &error);
        QVERIFY2(routes, qPrintable(error));
        // moveAlertsToToday() edits the list in place, so the old bodies are kept for comparison.
        const QList<RouteEntry> before = *routes;
        moveAlertsToToday(*routes, now);

        const qint64 shift = shiftDays * 24 * 60 * 60 * 1000;
        // Parses the route's body afresh and picks one value by JSON pointer: "/1/expiredAt" is
        // the field of the second alert. The value is returned as a copy, because the parsed
        // document ends with the call.
        const auto at = [&](int route, const char* pointer) {
            return parseJson(routes->at(route).body)[nlohmann::json::json_pointer(pointer)];
        };
        // In the first row the shift is 365 * 86,400,000 = 31,536,000,000 ms, so 1765700000000
        // must become 1797236000000.
        QVERIFY(at(0, "/0/createdAt") == 1765700000000 + shift);
        QVERIFY(at(0, "/1/createdAt") == 1765710000000 + shift);
        QVERIFY(at(0, "/1/expiredAt") == 1765720000000 + shift);
        // Null means not read yet and must stay null; adding the shift to it would turn an unread
        // alert into a read one.
        QVERIFY(at(0, "/0/state/readAt").is_null());
        QVERIFY(at(1, "/state/readAt") == 1765700100000 + shift);
        QVERIFY(at(1, "/state/read") == true);
        // The incident is older than the newest alert by 110,000,000 ms, more than a day. It still
        // moves by the common shift and not by its own age, which keeps the distances between
        // records.
        QVERIFY(at(2, "/createdAt") == 1765600000000 + shift);
        QVERIFY(at(2, "/incidentCreatedDate") == 1765600000000 + shift);
        QVERIFY(at(2, "/name") == "x");
        QCOMPARE(routes->at(3).body, before.at(3).body); // not an alert
        // Without a shift the bodies must be the same byte for byte, so even a rewrite that
        // changes spacing or the order of members would fail here.
        if (shiftDays == 0) {
            for (int i = 0; i < routes->size(); ++i)
                QCOMPARE(routes->at(i).body, before.at(i).body);
        }
    }

    // What the member does with an alert is in its next answer; a failed write changes nothing.
    void alertsRememberAnswers_data()
    {
        // A row is one write and what must follow from it: method, target and body make the
        // request and status is its expected answer. Then the path in "alert" is read again, and
        // the value at "pointer" must equal "expected".
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QByteArray>("expected");

        const QString m1 = u"/api/v2/notifications/messages/m1"_s;
        // The test's clock stands at 1000, so that is the time of reading. The two members about
        // confirming must stay as they were.
        QTest::newRow("read") << QByteArray("PATCH") << m1 + u"?operation=MARK_AS_READ"_s << QByteArray() << 200 << m1
                              << QByteArray("/state")
                              << QByteArray(R"({"read":true,"confirmed":false,"confirmedAt":null,"readAt":1000})");
        // Alert m3 starts with read false and readAt 5. Marking it turns read to true but must not
        // replace the 5 with the clock's 1000.
        QTest::newRow("read keeps the first time")
            << QByteArray("PATCH") << u"/api/v2/notifications/messages/m3?operation=MARK_AS_READ"_s << QByteArray() << 200
            << u"/api/v2/notifications/messages/m3"_s << QByteArray("/state") << QByteArray(R"({"read":true,"readAt":5})");
        QTest::newRow("confirm") << QByteArray("PATCH") << m1 + u"?operation=MARK_AS_CONFIRMED"_s << QByteArray() << 200 << m1
                                 << QByteArray("/state")
                                 << QByteArray(R"({"read":false,"confirmed":true,"confirmedAt":1000,"readAt":null})");
        // An operation that is neither reading nor confirming still gets the route's 200 but
        // leaves the state alone.
        QTest::newRow("other operation") << QByteArray("PATCH") << m1 + u"?operation=MARK_AS_SHARED"_s << QByteArray() << 200
                                         << m1 << QByteArray("/state")
                                         << QByteArray(R"({"read":false,"confirmed":false,"confirmedAt":null,"readAt":null})");
        // The stored reply has the full form: the lists the client did not send are added as empty
        // ones.
        QTest::newRow("reply")
            << QByteArray("POST") << m1 << QByteArray(R"({"body":"On my way","location":{"latitude":52.52,"longitude":13.405}})")
            << 200 << m1 << QByteArray("/replies")
            << QByteArray(
                   R"([{"body":"On my way","location":{"latitude":52.52,"longitude":13.405},"images":[],"attachments":[],"audios":[]}])");
        // A reply without a place gets "location": null, and the images are kept as they were
        // sent.
        QTest::newRow("reply with a photo")
            << QByteArray("POST") << m1 << QByteArray(R"({"body":"","images":[{"id":"up-1"}]})") << 200 << m1
            << QByteArray("/replies")
            << QByteArray(R"([{"body":"","location":null,"images":[{"id":"up-1"}],"attachments":[],"audios":[]}])");
        // The route still answers 200, but a body that cannot be parsed adds no reply.
        QTest::newRow("reply that is no JSON")
            << QByteArray("POST") << m1 << QByteArray("text") << 200 << m1 << QByteArray("/replies") << QByteArray("[]");
        // The request goes to the alert's /surveys path, yet the result is read from the alert
        // itself. The chosen option comes back as selectedOption.id, and the time is the clock's
        // 1000.
        QTest::newRow("poll answer") << QByteArray("POST") << m1 + u"/surveys"_s
                                     << QByteArray(R"({"surveyId":"s1","surveyOptionId":"o2"})") << 200 << m1
                                     << QByteArray("/surveyResults")
                                     << QByteArray(R"([{"selectedOption":{"id":"o2"},"respondedTime":1000}])");
        // The route for this write answers 500, so the alert's replies must stay empty, although
        // the body sent is a valid reply.
        QTest::newRow("failed reply") << QByteArray("POST") << u"/api/v2/notifications/messages/m2"_s
                                      << QByteArray(R"({"body":"x"})") << 500 << u"/api/v2/notifications/messages/m2"_s
                                      << QByteArray("/replies") << QByteArray("[]");
    }

    void alertsRememberAnswers()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, alert);
        QFETCH(QByteArray, pointer);
        QFETCH(QByteArray, expected);
        QString error;
        // The GET entries hold each alert's state at the start. The write entries answer with
        // fixed bodies that do not show the change, which is why the test reads the alert again.
        const auto routes = parseRouteData(
            R"([{"method":"GET","path":"/api/v2/notifications/messages/m1","status":200,"body":{"id":"m1","state":{"read":false,"confirmed":false,"confirmedAt":null,"readAt":null},"replies":[],"surveyResults":[]}},
                {"method":"PATCH","path":"/api/v2/notifications/messages/m1","status":200,"body":{"id":"m1"}},
                {"method":"POST","path":"/api/v2/notifications/messages/m1","status":200,"body":{"id":"r1"}},
                {"method":"POST","path":"/api/v2/notifications/messages/m1/surveys","status":200,"body":{"id":"a1"}},
                {"method":"GET","path":"/api/v2/notifications/messages/m2","status":200,"body":{"id":"m2","replies":[]}},
                {"method":"POST","path":"/api/v2/notifications/messages/m2","status":500},
                {"method":"GET","path":"/api/v2/notifications/messages/m3","status":200,"body":{"id":"m3","state":{"read":false,"readAt":5}}},
                {"method":"PATCH","path":"/api/v2/notifications/messages/m3","status":200}])",
            &error);
        QVERIFY2(routes, qPrintable(error));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        // The plain routes and the remembering part go on the same server and take the same list.
        // The clock is passed in as a function, so times in the answers are the fixed 1000 and can
        // be compared exactly.
        addRoutes(server, *routes);
        rememberAlertAnswers(server, *routes, [] { return qint64(1000); });

        // send() returns after the answer has come, so the read below cannot overtake the write.
        QNetworkReply* write = send(method, server.origin() + target, body);
        QVERIFY(write);
        QCOMPARE(write->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QNetworkReply* read = get(server.origin() + alert);
        QVERIFY(read);
        const auto json = parseJson(read->readAll());
        // Both sides are parsed before they are compared, so spacing and the order of members do
        // not matter. On a failure the whole alert is printed.
        QVERIFY2(json[nlohmann::json::json_pointer(pointer.toStdString())] == parseJson(expected), json.dump().c_str());
    }

    // Routes of one path told apart by the form body's values and by the access token; each keeps its
    // own sequence, and the one asking for the most wins.
    void routesByFormAndToken()
    {
        QString error;
        // For POST /t there are three groups: no condition (a), the user name (b, then b2), and
        // user name plus password (c). /me has an entry with a token and one without; /only has
        // just the one with a token.
        const auto routes = parseRouteData(
            R"([{"method":"POST","path":"/t","status":200,"body":"a"},
                {"method":"POST","path":"/t","form":{"username":"demo2"},"status":200,"body":"b"},
                {"method":"POST","path":"/t","form":{"username":"demo2"},"status":201,"body":"b2"},
                {"method":"POST","path":"/t","form":{"username":"demo2","password":"p+"},"status":200,"body":"c"},
                {"method":"GET","path":"/me","token":"t2","status":200,"body":"two"},
                {"method":"GET","path":"/me","status":200,"body":"one"},
                {"method":"GET","path":"/only","token":"t2","status":200,"body":"x"}])",
            &error);
        QVERIFY2(routes, qPrintable(error));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        // Gives status and body as one text, such as 200 "a". The quotes belong to it because the
        // bodies are JSON texts. A request that gets no answer in time gives "unanswered", which
        // matches no expected value.
        const auto call = [&](const QByteArray& method, const QString& path, const QByteArray& authorization,
                              const QByteArray& form) {
            QNetworkRequest request {QUrl(server.origin() + path)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
            if (!authorization.isEmpty())
                request.setRawHeader("Authorization", authorization);
            QNetworkReply* reply = m_nam.sendCustomRequest(request, method, form);
            if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, ql::test::patienceMs()))
                return QByteArray("unanswered");
            return QByteArray::number(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) + ' '
                   + reply->readAll();
        };
        QCOMPARE(call("POST", u"/t"_s, {}, "grant_type=password&username=demo.user&password=x"), "200 \"a\"");
        // Form fields that the entry does not name, here grant_type, do not hinder a match. The
        // password is not "p+", so the entry with two conditions is out and the one with the user
        // name answers.
        QCOMPARE(call("POST", u"/t"_s, {}, "grant_type=password&username=demo2&password=x"), "200 \"b\"");
        QCOMPARE(call("POST", u"/t"_s, {}, "username=demo2"), "201 \"b2\"");
        // The sequence for demo2 has two entries. After the last one is reached it repeats, so the
        // third call gets b2 again.
        QCOMPARE(call("POST", u"/t"_s, {}, "username=demo2"), "201 \"b2\"");
        // The form is decoded before it is compared: p%2B is "p+". Both the one-condition and the
        // two-condition entries fit, and the one with more conditions wins.
        QCOMPARE(call("POST", u"/t"_s, {}, "username=demo2&password=p%2B"), "200 \"c\"");
        // Values are compared whole: "demo22" begins with "demo2" but falls back to the entry
        // without conditions.
        QCOMPARE(call("POST", u"/t"_s, {}, "username=demo22"), "200 \"a\"");
        // An escape that is not valid must not break the request; it simply matches no condition.
        QCOMPARE(call("POST", u"/t"_s, {}, "username=%ZZ"), "200 \"a\"");
        QCOMPARE(call("GET", u"/me"_s, "token t2", {}), "200 \"two\"");
        // The word before the token counts too: "Bearer t2" does not match an entry that "token
        // t2" matches.
        QCOMPARE(call("GET", u"/me"_s, "Bearer t2", {}), "200 \"one\"");
        QCOMPARE(call("GET", u"/me"_s, {}, {}), "200 \"one\"");
        QCOMPARE(call("GET", u"/only"_s, "token t2", {}), "200 \"x\"");
        // /only has no entry without a token to fall back to, so another token gets 404. The body
        // is empty, which leaves the space at the end of the text.
        QCOMPARE(call("GET", u"/only"_s, "token t3", {}), "404 ");
    }

    // An uploaded photo must come back with the same bytes and type at the address made from the
    // id in the upload's answer. The data has no GET route for it; that answer appears once the
    // upload is done.
    void uploadedPhotoServed()
    {
        QString error;
        const auto routes = parseRouteData(
            R"([{"method":"POST","path":"/api/v2/resources/images","status":200,"body":{"id":"img-upload-1","size":4}}])",
            &error);
        QVERIFY2(routes, qPrintable(error));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        rememberAlertAnswers(server, *routes, [] { return qint64(0); });
        // The address must answer 404 before the upload, which shows that the later 200 comes from
        // the upload and not from a fixed route.
        QVERIFY(get(server.origin() + u"/api/v2/resources/images/img-upload-1"_s)
                    ->attribute(QNetworkRequest::HttpStatusCodeAttribute)
                    .toInt()
                == 404);

        auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("image/png"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"image\"; filename=\"photo.png\""));
        // The length is given because the data holds a zero byte, where a plain literal would end.
        // The line break followed by "--" looks like the start of a multipart boundary, so a
        // server that cuts the part at any such place would lose the end of the photo.
        const QByteArray bytes("\x89PNG\r\n--\r\n\x00\x01", 12);
        part.setBody(bytes);
        multiPart->append(part);
        QNetworkReply* upload = m_nam.post(QNetworkRequest(QUrl(server.origin() + u"/api/v2/resources/images"_s)), multiPart);
        // The network manager reads the parts while it sends, so they must live as long as the
        // upload. As a child of the reply they do, and are freed with it.
        multiPart->setParent(upload);
        QVERIFY(QTest::qWaitFor([upload] { return upload->isFinished(); }, ql::test::patienceMs()));
        QVERIFY(parseJson(upload->readAll())["id"] == "img-upload-1");

        QNetworkReply* photo = get(server.origin() + u"/api/v2/resources/images/img-upload-1"_s);
        QVERIFY(photo);
        QCOMPARE(photo->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // The type is the one the uploaded part named, while the upload's own answer was JSON.
        QCOMPARE(photo->rawHeader("Content-Type"), QByteArray("image/png"));
        QCOMPARE(photo->readAll(), bytes);
    }

    void bytesServedWithTheirContentType()
    {
        QString error;
        const auto routes = parseRouteData("[{\"method\":\"GET\",\"path\":\"/r\",\"status\":200,\"bodyBase64\":\"AP8K\","
                                           "\"contentType\":\"image/png\"},{\"method\":\"GET\",\"path\":\"/s\",\"status\":200,"
                                           "\"bodyBase64\":\"\"}]",
                                           &error);
        QVERIFY2(routes, qPrintable(error));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        QNetworkReply* reply = get(server.origin() + u"/r"_s);
        QVERIFY(reply);
        // The expected data begins with a zero byte; without the explicit length of 3 the array
        // would be empty.
        QCOMPARE(reply->readAll(), QByteArray("\x00\xff\n", 3));
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("image/png"));
        // An entry with bytes but no content type gets this default, even when the bytes are
        // empty. It is checked on the parsed entry, without a request.
        QCOMPARE(routes->at(1).contentType, QByteArray("application/octet-stream"));
    }

    // The organisation codes the sign-in screens are tried with.
    void sampleOrganisationCodes()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        QFile file(QStringLiteral(QL_SOURCE_DIR "/tools/fake_server/sample_data.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto routes = parseRouteData(file.readAll(), &error);
        QVERIFY2(routes, qPrintable(error));
        addRoutes(server, *routes);
        // Gives the parsed answer only if it came in time with the expected status, else a null
        // JSON value.
        const auto body = [&](const QString& path, int status) {
            QNetworkReply* reply = get(server.origin() + path);
            if (!reply || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != status)
                return nlohmann::json();
            return parseJson(reply->readAll());
        };
        // Follows the two steps of the lookup: the code gives an organizationId, and that id gives
        // the organisation's settings. DEMO must come out without single sign-on and DEMOSSO with
        // it.
        for (const auto& [code, sso] : {std::pair(u"DEMO"_s, false), std::pair(u"DEMOSSO"_s, true)}) {
            const auto company = body(u"/api/v2/orgcode/"_s + code, 200);
            QVERIFY2(company["organizationCode"] == code.toStdString(), qPrintable(code));
            const auto organisation = body(u"/api/v2/organizations/information/"_s
                                               + QString::fromStdString(company["organizationId"].get<std::string>()),
                                           200);
            QVERIFY2(organisation["organizationId"] == company["organizationId"], qPrintable(code));
            // The setting is a text and not a Boolean, so it is read as a string and compared as
            // one.
            const QString enabled = QString::fromStdString(organisation["ssoSetting"]["enabledSSO"].get<std::string>());
            QCOMPARE(enabled.compare(u"true"_s, Qt::CaseInsensitive) == 0, sso);
            // The sample must not use the plain lower-case spelling; a screen that compared with
            // case would then fail against this data.
            QCOMPARE(enabled == u"true"_s, false); // the screens compare without case
            // The return address is a text where single sign-on is on, and must not be one where
            // it is off.
            QCOMPARE(organisation["ssoSetting"]["idpDiscoReturnURL"].is_string(), sso);
        }
        // An unknown code gives a 404 whose JSON body repeats the status number.
        QVERIFY(body(u"/api/v2/orgcode/NOSUCHORG"_s, 404)["status"] == 404);
    }

    void bodyFileAndQueryRoutes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile page(dir.filePath(u"page.html"_s));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<p>\xc3\xa9</p>");
        // Closing writes the buffered text to disk; parseRouteData() below opens the file by its
        // name.
        page.close();
        QString error;
        // Three entries for one path: a page from a file without a query condition, then two for
        // the same query value. The folder passed last is where "page.html" is looked up.
        const auto routes = parseRouteData("[{\"method\":\"GET\",\"path\":\"/p\",\"status\":200,\"bodyFile\":\"page.html\","
                                           "\"contentType\":\"text/html\"},"
                                           "{\"method\":\"GET\",\"path\":\"/p\",\"status\":200,\"query\":{\"k\":\"a b\"},"
                                           "\"body\":{\"q\":1}},"
                                           "{\"method\":\"GET\",\"path\":\"/p\",\"status\":409,\"query\":{\"k\":\"a b\"}}]",
                                           &error, dir.path());
        QVERIFY2(routes, qPrintable(error));
        // Query conditions are held as plain text pairs, with the space unescaped, so each way of
        // writing the space in a request can match.
        QCOMPARE(routes->at(1).query, (QList<QPair<QString, QString>> {{u"k"_s, u"a b"_s}}));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        // A request without a query fits just the first entry. The file's bytes must arrive as
        // they are, not as a quoted JSON text.
        QNetworkReply* file = get(server.origin() + u"/p"_s);
        QVERIFY(file);
        QCOMPARE(file->readAll(), QByteArray("<p>\xc3\xa9</p>"));
        QCOMPARE(file->rawHeader("Content-Type"), QByteArray("text/html"));
        // Entries with the same query values form one sequence.
        QNetworkReply* first = get(server.origin() + u"/p?k=a+b"_s);
        QVERIFY(first);
        QCOMPARE(first->readAll(), QByteArray("{\"q\":1}"));
        // "+" and "%20" both stand for the space, so this is the second request of the same
        // sequence and gets the second entry, 409. If the spellings were kept apart, it would get
        // the first answer again.
        QNetworkReply* second = get(server.origin() + u"/p?k=a%20b"_s);
        QVERIFY(second);
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 409);
    }

    // A sequence whose first answer stalls and whose second comes late: the first request gets nothing,
    // the second its answer once the delay has passed, the third (the last entry repeating) late again.
    void delayedAndStalledAnswers()
    {
        QString error;
        const auto routes = parseRouteData("[{\"method\":\"POST\",\"path\":\"/p\",\"status\":200,\"stall\":true},"
                                           "{\"method\":\"POST\",\"path\":\"/p\",\"status\":200,\"delayMs\":1500,"
                                           "\"body\":{\"panicId\":1}}]",
                                           &error);
        QVERIFY2(routes, qPrintable(error));
        QCOMPARE(routes->at(1).delayMs, 1500);
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        QList<int> answered;
        // Notes the sequence number of each request when its answer goes out. A request that is
        // held back leaves no entry.
        connect(&server, &FakeApiServer::requestAnswered,
                [&answered](const RecordedRequest& request, int) { answered.append(int(request.sequence)); });
        // Sends without waiting, unlike send(), because the first reply is not going to finish.
        const auto post = [this, &server] {
            QNetworkRequest request {QUrl(server.origin() + u"/p"_s, QUrl::StrictMode)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            return m_nam.post(request, QByteArray("{}"));
        };
        QNetworkReply* stalled = post();
        // The second request is sent after the first has arrived. Sent together, the two could
        // arrive in either order, and the wrong one could take the stalled place in the sequence.
        QVERIFY(server.waitForRequests(1));
        QNetworkReply* late = post();
        QVERIFY(server.waitForRequests(2));
        QTest::qWait(50); // checks an absence: the delayed answer is not in before its 1500 ms
        QVERIFY(!late->isFinished());
        QL_TRY_VERIFY(late->isFinished());
        QCOMPARE(late->readAll(), QByteArray("{\"panicId\":1}"));
        QVERIFY(!stalled->isFinished());
        // Numbers count from 1, so the list holds the delayed request alone; the stalled one was
        // received but not answered.
        QCOMPARE(answered, QList<int> {2});
        // Ends the open request, which would otherwise stay pending in the shared network manager
        // during the later tests.
        stalled->abort();
    }

    void journalLineHoldsTheWholeRequest_data()
    {
        // The column "member" names where the line keeps the body: "body" for text, "bodyBase64"
        // for bytes that are not valid UTF-8. An empty body counts as text and is written as an
        // empty string.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QByteArray>("value");
        // The escapes must not be decoded: a decoded body would read p+&=1, and its "&" could no
        // longer be told from one that separates fields.
        QTest::newRow("form text kept as sent")
            << QByteArray("password=p%2B%26%3D1") << QByteArray("body") << QByteArray("password=p%2B%26%3D1");
        QTest::newRow("empty body") << QByteArray() << QByteArray("body") << QByteArray();
        // The length of 2 keeps the zero byte in the array. A JSON text cannot hold the byte 0xff
        // as it is, hence the base64 form.
        QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff\x00", 2) << QByteArray("bodyBase64") << QByteArray("/wA=");
    }
    void journalLineHoldsTheWholeRequest()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, value);
        RecordedRequest request;
        request.method = "POST";
        // %2520 is an escaped percent sign followed by 20. Decoding it even once would give %20
        // and change what the journal says was asked.
        request.rawTarget = "/api/v2/ssoAuthorize?encryptedSsoKey=a%2520b";
        // A name that appears twice must be kept twice and in order. An object keyed by name would
        // lose one, so the line holds a list of name and value pairs.
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Two", "1"}, {"X-Two", "2"}};
        request.body = body;
        const QByteArray line = journalLine(request);
        // The journal is read line by line, so a record must not hold a raw line break.
        QVERIFY(!line.contains('\n'));
        const auto json = parseJson(line);
        QCOMPARE(QByteArray::fromStdString(json["method"].get<std::string>()), QByteArray("POST"));
        QCOMPARE(QByteArray::fromStdString(json["target"].get<std::string>()), request.rawTarget);
        QCOMPARE(json["headers"].size(), 3u);
        QVERIFY(json["headers"][2] == nlohmann::json::array({"X-Two", "2"}));
        QCOMPARE(QByteArray::fromStdString(json[member.toStdString()].get<std::string>()), value);
    }

    void sampleServedByDefault()
    {
        // Port 0 lets the system choose a free port, which the "Listening on" line then tells. No
        // data file is named, so the program serves its built-in sample.
        ServerProcess server({u"--port"_s, u"0"_s});
        const QString origin = server.waitForOrigin();
        QVERIFY2(!origin.isEmpty(), server.output().constData());
        QNetworkReply* reply = get(origin + u"/api/v2/contacts/me"_s);
        QVERIFY(reply);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/json"));
        QVERIFY(parseJson(reply->readAll())["firstName"].is_string());
        // The line break is part of the text, so the log line must end right after the path.
        QVERIFY(server.waitForOutput("GET /api/v2/contacts/me\n"));

        // The sample's alerts are recent: the first list is at most a day plus the sample's own lead of
        // the later polls' alerts old, and never in the future.
        QNetworkReply* inbox = get(origin + u"/api/v2/notifications/messages?operation=FIND_BY_DEFAULT&time=0"_s);
        QVERIFY(inbox);
        qint64 newest = 0;
        for (const auto& alert : parseJson(inbox->readAll()))
            newest = std::max(newest, alert["createdAt"].get<qint64>());
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - newest;
        const auto sample = builtInSample();
        QVERIFY(sample);
        // The shift depends on the newest alert of all lists, but this request reads the first
        // list. If a later poll's alert is 2 hours newer than the first list's newest, that list
        // may be up to 26 hours old.
        const qint64 lead = newestCreated(*sample) - newestCreated(*sample, true);
        QVERIFY2(age >= 0 && age < dayMs + lead, QByteArray::number(age).constData());
    }

    // At any time of day the built-in sample's newest alert is under a day old, none lies in the future,
    // and every time moves by whole days.
    void builtInSampleIsRecentAllDay_data()
    {
        QTest::addColumn<qint64>("now");
        const auto sample = builtInSample();
        QVERIFY(sample);
        // Rows are counted from the sample's own newest time, so the sample can be changed without
        // touching this table.
        const qint64 newest = newestCreated(*sample);
        const qint64 hour = 60 * 60 * 1000;
        // One row for each hour of the day. At +05h the age is 365 days and 5 hours, and 5 hours
        // must remain after the move.
        for (int h = 0; h < 24; ++h)
            QTest::addRow("a year later, +%02dh", h) << newest + 365 * dayMs + h * hour;
        // The last millisecond without a move: the age stays at 86,399,999 ms. One millisecond
        // later, in the next row, the alert moves by a day and its age becomes 0.
        QTest::newRow("just under a day") << newest + dayMs - 1;
        QTest::newRow("exactly a day") << newest + dayMs;
    }

    void builtInSampleIsRecentAllDay()
    {
        QFETCH(qint64, now);
        auto routes = builtInSample();
        QVERIFY(routes);
        const qint64 before = newestCreated(*routes);
        moveAlertsToToday(*routes, now);
        const qint64 after = newestCreated(*routes);
        QVERIFY2(after <= now && now - after < dayMs, QByteArray::number(now - after).constData());
        // A move by whole days keeps each alert's time of day, so the difference must leave no
        // remainder.
        QCOMPARE((after - before) % dayMs, 0);
        QVERIFY(newestCreated(*routes, true) <= now);
    }

    // Runs the program with a data file and checks all it leaves behind: the answers, the log with
    // masked values, the unmasked journal, the hosts file, and the publish/subscribe service that
    // runs beside it.
    void dataFileSequencesHostsFileAndMaskedLog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile data(dir.filePath(u"routes.json"_s));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("[{\"method\":\"GET\",\"path\":\"/api/v2/a\",\"status\":401},"
                   "{\"method\":\"GET\",\"path\":\"/api/v2/a\",\"status\":200,\"body\":{\"n\":1,\"a\":2}}]");
        // The program reads the file from another process, so the text must be on disk before it
        // starts.
        data.close();
        const QString hostsPath = dir.filePath(u"hosts.json"_s);

        const QString journalPath = dir.filePath(u"journal.jsonl"_s);
        ServerProcess server({u"--data"_s, data.fileName(), u"--hosts-out"_s, hostsPath, u"--journal"_s, journalPath});
        const QString origin = server.waitForOrigin();
        QVERIFY2(!origin.isEmpty(), server.output().constData());

        // Carries a value to be masked and a bare "flag" without one. The route has no query
        // condition, so it matches all the same, and this request takes the first entry of the
        // sequence, 401.
        QNetworkReply* first = get(origin + u"/api/v2/a?key=s3cret&flag"_s);
        QVERIFY(first);
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        for (int i = 0; i < 2; ++i) {
            QNetworkReply* next = get(origin + u"/api/v2/a"_s);
            QVERIFY(next);
            QCOMPARE(next->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            // "n" must stay before "a" as in the file. Writing the body anew from a JSON object
            // with sorted keys would swap the two.
            QCOMPARE(next->readAll(), QByteArray("{\"n\":1,\"a\":2}"));
        }
        // Once this line is there, the log of the first request has been read, so the check below
        // for the secret value has something to look at.
        QVERIFY(server.waitForOutput("GET /api/v2/a?key=***&flag\n"));
        QVERIFY(!server.output().contains("s3cret"));

        // The journal: one line per request when it arrived and one per answer when it went out (each
        // request was answered before the next was sent), unmasked, readable by the owner only.
        QFile journal(journalPath);
        // Qt reports the rights of the current user beside those of the owner, so the user bits
        // are taken out. What is left must be the owner's read and write and nothing for the group
        // or others.
        QCOMPARE(journal.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = journal.readAll().split('\n');
        QCOMPARE(lines.size(), 7); // three requests, three answers and the empty text after the last line break
        const QList<int> statuses {401, 200, 200};
        qint64 lastNs = 0;
        for (qsizetype i = 0; i < 3; ++i) {
            const auto request = parseJson(lines[2 * i]);
            const auto answer = parseJson(lines[2 * i + 1]);
            QVERIFY(request["target"] == (i == 0 ? "/api/v2/a?key=s3cret&flag" : "/api/v2/a"));
            QCOMPARE(request["seq"].get<qint64>(), i + 1);
            QCOMPARE(answer["answered"].get<qint64>(), i + 1);
            QVERIFY(answer["target"] == request["target"]);
            QCOMPARE(answer["status"].get<int>(), statuses[i]);
            const auto received = request["receivedNs"].get<qint64>();
            const auto answered = answer["answeredNs"].get<qint64>();
            // The times must rise along the file: each request arrives later than the answer
            // before it and is not answered before it arrived. Starting from 0 also demands that
            // the first time is above 0.
            QVERIFY(lastNs < received && received <= answered);
            lastNs = answered;
        }
        QVERIFY(lines[6].isEmpty());

        QFile hosts(hostsPath);
        QVERIFY(hosts.open(QIODevice::ReadOnly));
        // Read back through the same class that the hosts file is meant for, so a misspelt key or
        // wrong nesting fails here. The entries checked below must lead to this server, whatever
        // stage or region is asked for.
        const auto config = ql::HostsConfig::fromJson(hosts.readAll());
        QCOMPARE(config.memberApiHost(u"stage"_s, u"eu"_s), origin);
        QCOMPARE(config.memberApiHost(u"dev3"_s, u"us"_s), origin);
        QCOMPARE(config.text({u"memberApiEu"_s}), origin);
        for (const QString& name : {u"dev3"_s, u"qa1"_s, u"prod"_s, u"eu"_s}) {
            QCOMPARE(config.text({u"locationBatch"_s, name}), origin);
            QCOMPARE(config.text({u"portal"_s, name}), origin);
        }
        for (const QString& key : {u"prod"_s, u"nonProd"_s})
            QCOMPARE(config.text({u"locationBatchKeys"_s, key}).size(), 32);
        QCOMPARE(config.text({u"geocoding"_s, u"origin"_s}), origin);
        QCOMPARE(config.text({u"geocoding"_s, u"key"_s}).size(), 39);

        // The chat's publish/subscribe service runs beside it, named "pubSub"; the chat server answers a
        // data file's server too, and a registered device's keys open its organisation channel.
        const QString pubSub = config.text({u"pubSub"_s});
        QVERIFY(pubSub.startsWith(u"http://127.0.0.1:"_s));
        QVERIFY(pubSub != origin);
        QNetworkRequest registration {QUrl(origin + u"/api/v2/secure-chats/devices/d1"_s)};
        registration.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        registration.setRawHeader("Authorization", "token " + demoToken());
        const QByteArray publicKey = QByteArray(32, 'k').toBase64();
        // Registers the device for the member whose token is sent. The answer gives the contact
        // number, the channel and the key that the subscribe requests below need.
        QNetworkReply* registered =
            m_nam.put(registration, "{\"deviceId\":\"d1\",\"description\":\"macos-d1\",\"publicKey\":\"" + publicKey + "\"}");
        QVERIFY(QTest::qWaitFor([registered] { return registered->isFinished(); }, ql::test::patienceMs()));
        QCOMPARE(registered->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        const auto device = parseJson(registered->readAll());
        QVERIFY(device["contactId"] == 1001);
        const QString channel = QString::fromStdString(device["pubNub"]["channel"].get<std::string>());
        const QString auth = QString::fromStdString(device["pubNub"]["authKey"].get<std::string>());
        // The uuid is the contactId from the registration, 1001. A subscribe with tt=0 asks for
        // the time token to start from, and it must be 17 characters long.
        QNetworkReply* handshake =
            get(pubSub + u"/v2/subscribe/fake-pubsub-subscribe-key/"_s + channel + u"/0?tt=0&uuid=1001&auth="_s + auth);
        QVERIFY(handshake);
        QCOMPARE(handshake->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(QString::fromStdString(parseJson(handshake->readAll())["t"]["t"].get<std::string>()).size(), 17);
        // Channel and key are the same as before and only the uuid differs, so the 403 shows that
        // the key is bound to the member it was given to.
        QNetworkReply* stranger =
            get(pubSub + u"/v2/subscribe/fake-pubsub-subscribe-key/"_s + channel + u"/0?tt=0&uuid=someone-else&auth="_s + auth);
        QVERIFY(stranger);
        QCOMPARE(stranger->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
        // Requests to the second service appear in the same log under their own prefix, with the
        // query values masked as well.
        QVERIFY(server.waitForOutput("pubSub GET /v2/subscribe/fake-pubsub-subscribe-key/" + channel.toUtf8() + "/0?tt=***"));
        QVERIFY(server.waitForOutput("PUT /api/v2/secure-chats/devices/d1\n"));
        // Comes after the waits for both log lines, because output() holds just what the waits
        // have read.
        QVERIFY(!server.output().contains(auth.toUtf8()));
    }
};

#include "tst_fake_server_tool.moc"

} // namespace QL_FILE_SCOPE

// Makes a main() with an event loop but without a display, which is enough for network and process
// tests.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFakeServerTool)
