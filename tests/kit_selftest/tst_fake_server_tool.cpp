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

        ServerProcess server({u"--data"_s, data.fileName(), u"--hosts-out"_s, hostsPath});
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
    }
};

QTEST_GUILESS_MAIN(TestFakeServerTool)
#include "tst_fake_server_tool.moc"
