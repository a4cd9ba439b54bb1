#include "kernel/hosts_config.h"
#include "kit/fake_api_server.h"
#include "route_data.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <nlohmann/json.hpp>

using namespace ql::test;
using namespace Qt::StringLiterals;

namespace {

nlohmann::json parseJson(const QByteArray& text)
{
    return nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

QByteArray base64UrlDecode(const QByteArray& text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A running ql-fake-server, stopped when the object goes.
class ServerProcess {
public:
    explicit ServerProcess(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(QL_FAKE_SERVER_PATH), arguments);
    }
    ~ServerProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The origin from "Listening on http://127.0.0.1:<port>"; empty when the program did not start.
    QString waitForOrigin()
    {
        static const QRegularExpression listening(u"^Listening on (http://127\\.0\\.0\\.1:\\d+)$"_s,
                                                  QRegularExpression::MultilineOption);
        QString origin;
        // An empty origin tells the caller that the wait failed.
        static_cast<void>(QTest::qWaitFor([&] {
            m_output += m_process.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(m_output));
            origin = match.hasMatch() ? match.captured(1) : QString();
            return !origin.isEmpty() || m_process.state() == QProcess::NotRunning;
        }, 10000));
        return origin;
    }

    bool waitForOutput(const QByteArray& text)
    {
        return QTest::qWaitFor([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.contains(text);
        }, 5000);
    }

    const QByteArray& output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

class TestFakeServerTool : public QObject {
    Q_OBJECT

private:
    QNetworkAccessManager m_nam;

    // The reply when it finished, else null.
    QNetworkReply* get(const QString& url)
    {
        QNetworkReply* reply = m_nam.get(QNetworkRequest(QUrl(url, QUrl::StrictMode)));
        return QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000) ? reply : nullptr;
    }

private slots:
    void initTestCase() { m_nam.setProxy(QNetworkProxy::NoProxy); }

    // The sample answers must read as the member API's records.
    void sampleDataHoldsPlausibleRoutes()
    {
        QFile file(QStringLiteral(QL_SOURCE_DIR "/tools/fake_server/sample_data.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto routes = parseRouteData(file.readAll(), &error);
        QVERIFY2(routes, qPrintable(error));
        QMap<QByteArray, nlohmann::json> bodies;
        for (const auto& route : *routes)
            bodies[route.method + ' ' + route.path] = parseJson(route.body);

        const auto company = bodies.value("GET /api/v2/orgcode/DEMO");
        QVERIFY(company.is_object());
        QVERIFY(company["region"] == "US" || company["region"] == "EU");
        QVERIFY(company["organizationId"].is_string());

        const auto signIn = bodies.value("POST /api/v2/authorizations/oauth2/token");
        QVERIFY(signIn.is_object());
        for (const char* key : {"clientId", "individualAccountId"})
            QVERIFY2(signIn[key].is_string(), key);
        for (const char* token : {"accessToken", "refreshToken"}) {
            for (const char* key : {"grantDate", "expireDate", "value"})
                QVERIFY2(signIn[token][key].is_string(), key);
        }
        const auto jwtParts = QByteArray::fromStdString(signIn["accessToken"]["value"].get<std::string>()).split('.');
        QCOMPARE(jwtParts.size(), 3);
        QVERIFY(parseJson(base64UrlDecode(jwtParts[1]))["orgId"] == company["organizationId"]);

        const auto me = bodies.value("GET /api/v2/contacts/me");
        QVERIFY(me.is_object());
        QVERIFY(me["accountId"] == signIn["individualAccountId"]);
        for (const char* key : {"contactId", "firstName", "lastName", "status"})
            QVERIFY2(me[key].is_string(), key);
    }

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
        QTest::newRow("bytes not base64") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyBase64\":\"*\"}]");
        QTest::newRow("bytes and a body") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyBase64\":\"AA==\",\"body\":1}]");
        QTest::newRow("query not an object") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"query\":\"a=1\"}]");
        QTest::newRow("query value a number") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"query\":{\"a\":1}}]");
        QTest::newRow("body file missing") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyFile\":\"no-such-file.html\"}]");
        QTest::newRow("body file and a body") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyFile\":\"x\",\"body\":1}]");
        QTest::newRow("body file not a text") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyFile\":1}]");
        QTest::newRow("content type a number") << QByteArray("[{\"method\":\"GET\",\"path\":\"/a\",\"status\":200,\"bodyBase64\":\"AA==\",\"contentType\":1}]");
    }
    void invalidDataRejected()
    {
        QFETCH(QByteArray, json);
        QString error;
        QVERIFY(!parseRouteData(json, &error));
        QVERIFY(!error.isEmpty());
    }

    void bytesServedWithTheirContentType()
    {
        QString error;
        const auto routes = parseRouteData("[{\"method\":\"GET\",\"path\":\"/r\",\"status\":200,\"bodyBase64\":\"AP8K\","
                                           "\"contentType\":\"image/png\"},{\"method\":\"GET\",\"path\":\"/s\",\"status\":200,"
                                           "\"bodyBase64\":\"\"}]", &error);
        QVERIFY2(routes, qPrintable(error));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        QNetworkReply* reply = get(server.origin() + u"/r"_s);
        QVERIFY(reply);
        QCOMPARE(reply->readAll(), QByteArray("\x00\xff\n", 3));
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("image/png"));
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
        const auto body = [&](const QString& path, int status) {
            QNetworkReply* reply = get(server.origin() + path);
            if (!reply || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != status)
                return nlohmann::json();
            return parseJson(reply->readAll());
        };
        for (const auto& [code, sso] : {std::pair(u"DEMO"_s, false), std::pair(u"DEMOSSO"_s, true)}) {
            const auto company = body(u"/api/v2/orgcode/"_s + code, 200);
            QVERIFY2(company["organizationCode"] == code.toStdString(), qPrintable(code));
            const auto organisation = body(u"/api/v2/organizations/information/"_s
                                               + QString::fromStdString(company["organizationId"].get<std::string>()), 200);
            QVERIFY2(organisation["organizationId"] == company["organizationId"], qPrintable(code));
            const QString enabled = QString::fromStdString(organisation["ssoSetting"]["enabledSSO"].get<std::string>());
            QCOMPARE(enabled.compare(u"true"_s, Qt::CaseInsensitive) == 0, sso);
            QCOMPARE(enabled == u"true"_s, false); // the screens compare without case
            QCOMPARE(organisation["ssoSetting"]["idpDiscoReturnURL"].is_string(), sso);
        }
        QVERIFY(body(u"/api/v2/orgcode/NOSUCHORG"_s, 404)["status"] == 404);
    }

    void bodyFileAndQueryRoutes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile page(dir.filePath(u"page.html"_s));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<p>\xc3\xa9</p>");
        page.close();
        QString error;
        const auto routes = parseRouteData("[{\"method\":\"GET\",\"path\":\"/p\",\"status\":200,\"bodyFile\":\"page.html\","
                                           "\"contentType\":\"text/html\"},"
                                           "{\"method\":\"GET\",\"path\":\"/p\",\"status\":200,\"query\":{\"k\":\"a b\"},"
                                           "\"body\":{\"q\":1}},"
                                           "{\"method\":\"GET\",\"path\":\"/p\",\"status\":409,\"query\":{\"k\":\"a b\"}}]",
                                           &error, dir.path());
        QVERIFY2(routes, qPrintable(error));
        QCOMPARE(routes->at(1).query, (QList<QPair<QString, QString>>{{u"k"_s, u"a b"_s}}));
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        addRoutes(server, *routes);
        QNetworkReply* file = get(server.origin() + u"/p"_s);
        QVERIFY(file);
        QCOMPARE(file->readAll(), QByteArray("<p>\xc3\xa9</p>"));
        QCOMPARE(file->rawHeader("Content-Type"), QByteArray("text/html"));
        // Entries with the same query values form one sequence.
        QNetworkReply* first = get(server.origin() + u"/p?k=a+b"_s);
        QVERIFY(first);
        QCOMPARE(first->readAll(), QByteArray("{\"q\":1}"));
        QNetworkReply* second = get(server.origin() + u"/p?k=a%20b"_s);
        QVERIFY(second);
        QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 409);
    }

    void journalLineHoldsTheWholeRequest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("form text kept as sent") << QByteArray("password=p%2B%26%3D1") << QByteArray("body")
                                                << QByteArray("password=p%2B%26%3D1");
        QTest::newRow("empty body") << QByteArray() << QByteArray("body") << QByteArray();
        QTest::newRow("bytes that are not UTF-8") << QByteArray("\xff\x00", 2) << QByteArray("bodyBase64")
                                                  << QByteArray("/wA=");
    }
    void journalLineHoldsTheWholeRequest()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, value);
        RecordedRequest request;
        request.method = "POST";
        request.rawTarget = "/api/v2/ssoAuthorize?encryptedSsoKey=a%2520b";
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Two", "1"}, {"X-Two", "2"}};
        request.body = body;
        const QByteArray line = journalLine(request);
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
        ServerProcess server({u"--port"_s, u"0"_s});
        const QString origin = server.waitForOrigin();
        QVERIFY2(!origin.isEmpty(), server.output().constData());
        QNetworkReply* reply = get(origin + u"/api/v2/contacts/me"_s);
        QVERIFY(reply);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("application/json"));
        QVERIFY(parseJson(reply->readAll())["firstName"].is_string());
        QVERIFY(server.waitForOutput("GET /api/v2/contacts/me\n"));
    }

    void dataFileSequencesHostsFileAndMaskedLog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile data(dir.filePath(u"routes.json"_s));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("[{\"method\":\"GET\",\"path\":\"/api/v2/a\",\"status\":401},"
                   "{\"method\":\"GET\",\"path\":\"/api/v2/a\",\"status\":200,\"body\":{\"n\":1,\"a\":2}}]");
        data.close();
        const QString hostsPath = dir.filePath(u"hosts.json"_s);

        const QString journalPath = dir.filePath(u"journal.jsonl"_s);
        ServerProcess server({u"--data"_s, data.fileName(), u"--hosts-out"_s, hostsPath, u"--journal"_s, journalPath});
        const QString origin = server.waitForOrigin();
        QVERIFY2(!origin.isEmpty(), server.output().constData());

        QNetworkReply* first = get(origin + u"/api/v2/a?key=s3cret&flag"_s);
        QVERIFY(first);
        QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
        for (int i = 0; i < 2; ++i) {
            QNetworkReply* next = get(origin + u"/api/v2/a"_s);
            QVERIFY(next);
            QCOMPARE(next->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QCOMPARE(next->readAll(), QByteArray("{\"n\":1,\"a\":2}"));
        }
        QVERIFY(server.waitForOutput("GET /api/v2/a?key=***&flag\n"));
        QVERIFY(!server.output().contains("s3cret"));

        // The journal: one line per request, unmasked, readable by the owner only.
        QFile journal(journalPath);
        QCOMPARE(journal.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = journal.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // three requests and the empty text after the last line break
        QVERIFY(parseJson(lines[0])["target"] == "/api/v2/a?key=s3cret&flag");
        QVERIFY(parseJson(lines[1])["target"] == "/api/v2/a");
        QVERIFY(lines[3].isEmpty());

        QFile hosts(hostsPath);
        QVERIFY(hosts.open(QIODevice::ReadOnly));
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
    }
};

QTEST_GUILESS_MAIN(TestFakeServerTool)
#include "tst_fake_server_tool.moc"
