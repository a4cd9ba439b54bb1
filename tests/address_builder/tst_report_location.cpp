/*
 * Sends location reports through the provider-built data source to two local fake servers, one for
 * the US service and one for the EU, and checks what arrives and what is logged. init() starts the
 * servers, hands their addresses to a ScopedHostsFile and then captures Qt's messages; cleanup()
 * undoes this after each test. A test puts a PlainSession into a container, runs report(), then
 * reads the requests the servers recorded and the lines in g_console. The session's region decides
 * the server, its environment the key.
 */
#include "core/http_client/api_manager.h"
#include "core/http_client/report_location_remote_data_source.h"
#include "kernel/providers/provider_container.h"
#include "kit/fake_api_server.h"
#include "kit/scoped_hosts_file.h"
#include "kit/task_outcome.h"
#include "plain_session.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::ReportLocationRequestModel;
using ql::rest::QLRegion;
using ql::test::FakeApiServer;
using ql::test::PlainSession;
using ql::test::Reply;

namespace {

// Global because a Qt message handler is a plain function and cannot carry a pointer to the test
// object. init() empties it, so a test sees only its own lines.
QStringList g_console;

// Keeps the text only and does not pass it on to the previous handler, so captured messages do not
// appear in the test's output.
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_console << message;
}

// Sets just the id and the position; the other fields keep the model's defaults, which the
// expected bodies show as appId 1 and empty strings.
ReportLocationRequestModel record(const QString& udId)
{
    ReportLocationRequestModel model;
    model.udId = udId;
    model.deviceLocation = {51.5, -0.12};
    return model;
}

} // namespace

class TestReportLocation : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeApiServer> m_us;
    std::unique_ptr<FakeApiServer> m_eu;
    std::unique_ptr<ql::test::ScopedHostsFile> m_hosts;
    // Also holds the two API keys, so the tests compare against these fields instead of repeating
    // the values.
    ql::test::HostsOrigins m_origins;
    QtMessageHandler m_previousHandler = nullptr;

    // The container is taken by reference and must outlive the task; the records are taken by
    // value, so the coroutine owns them. The source is read anew on each call, which lets a later
    // report follow a changed session.
    QCoro::Task<void> report(ql::ProviderContainer& container, QList<ReportLocationRequestModel> records)
    {
        const auto source = container.read(ql::reportLocationRemoteDataSourceProvider);
        co_await source->reportLocationToGx(std::move(records));
    }

private slots:
    void init()
    {
        m_us = std::make_unique<FakeApiServer>();
        m_eu = std::make_unique<FakeApiServer>();
        // start() gives 0 when the server cannot listen.
        QVERIFY(m_us->start() != 0);
        QVERIFY(m_eu->start() != 0);
        // Both servers answer alike, so only their recorded requests tell which one was asked.
        for (auto* server : {m_us.get(), m_eu.get()})
            server->on("POST", "/locations/batch", Reply::json(200, "{\"accepted\":1}"));
        // The member API and portal are never asked: an address where nothing listens.
        m_origins = ql::test::HostsOrigins::of(u"http://127.0.0.1:9"_s, u"http://127.0.0.1:9"_s);
        m_origins.locationBatchUs = m_us->origin();
        m_origins.locationBatchEu = m_eu->origin();
        // Has to come after both origins are filled in, and those are known only once the servers
        // have started.
        m_hosts = std::make_unique<ql::test::ScopedHostsFile>(m_origins);
        g_console.clear();
        m_previousHandler = qInstallMessageHandler(captureConsole);
    }

    void cleanup()
    {
        // Qt gets its earlier handler back first, so nothing logged during the teardown lands in
        // g_console.
        qInstallMessageHandler(m_previousHandler);
        m_hosts.reset();
        m_us.reset();
        m_eu.reset();
    }

    void postsTheExactBodyWithTheKeyAndNoMemberCredentials()
    {
        auto session = std::make_shared<PlainSession>();
        session->environment = u"Environment.qa1"_s;
        // The session does hold a member token; without one, the missing Authorization header
        // below would prove nothing.
        session->token = u"member-access-token"_s;
        ql::ProviderContainer container({ql::apiSessionProvider.overrideWithValue(session)});

        ql::test::run(report(container, {record(u"u1"_s)}));

        QCOMPARE(m_us->requests().size(), 1);
        const auto& request = m_us->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.rawTarget, QByteArray("/locations/batch"));
        // Compared byte for byte: this pins the order of the keys and that empty fields are sent
        // as "" and not left out.
        QCOMPARE(request.body, QByteArray("[{\"appId\":1,\"deviceId\":\"\",\"contactId\":\"\",\"udId\":\"u1\","
                                          "\"organizationId\":\"\",\"deviceLocation\":{\"lat\":51.5,\"lon\":-0.12}}]"));
        QCOMPARE(request.header("x-api-key"), m_origins.nonProdKey.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(!request.hasHeader("Client-Id"));

        const QString console = g_console.join(u'\n');
        QVERIFY2(console.contains(u"--> POST "_s + m_us->origin() + u"/locations/batch"_s), qPrintable(console));
        // The log names the key's header but masks its value; the check on nonProdKey below makes
        // sure the value does not show up elsewhere either.
        QVERIFY(console.contains(u"x-api-key: ****"_s));
        QVERIFY(console.contains(u"<-- 200 "_s));
        QVERIFY(console.contains(u"{\"accepted\":1}"_s));
        QVERIFY(!console.contains(m_origins.nonProdKey));
        QVERIFY(!console.contains(u"\"udId\""_s)); // the request body is not logged
    }

    void recordsGoInListOrder()
    {
        auto session = std::make_shared<PlainSession>();
        ql::ProviderContainer container({ql::apiSessionProvider.overrideWithValue(session)});
        ReportLocationRequestModel second = record(u"u2"_s);
        second.deviceId = u"acc-1"_s;
        second.contactId = u"c-9"_s;
        second.organizationId = u"42"_s;
        // Whole degrees keep their decimal point in the body: -33.0 is sent as -33.0, not as -33.
        second.deviceLocation = {-33.0, 151.25};
        ql::test::run(report(container, {record(u"u1"_s), second}));
        // Two records make one request, with both in a single array.
        QCOMPARE(m_us->requests().size(), 1);
        QCOMPARE(m_us->requests().first().body,
                 QByteArray("[{\"appId\":1,\"deviceId\":\"\",\"contactId\":\"\",\"udId\":\"u1\",\"organizationId\":\"\","
                            "\"deviceLocation\":{\"lat\":51.5,\"lon\":-0.12}},{\"appId\":1,\"deviceId\":\"acc-1\","
                            "\"contactId\":\"c-9\",\"udId\":\"u2\",\"organizationId\":\"42\","
                            "\"deviceLocation\":{\"lat\":-33.0,\"lon\":151.25}}]"));
    }

    void reportsFollowRegionAndEnvironmentChanges()
    {
        // One session and one container serve all three reports, so the changes must take effect
        // without building anything anew.
        auto session = std::make_shared<PlainSession>();
        session->environment = u"Environment.qa1"_s;
        ql::ProviderContainer container({ql::apiSessionProvider.overrideWithValue(session)});
        ql::test::run(report(container, {record(u"u1"_s)}));
        QCOMPARE(m_us->requests().size(), 1);

        // A sign-in to an EU organisation: the next report goes to the EU service.
        session->setAccountRegion(QLRegion::eu);
        ql::test::run(report(container, {record(u"u1"_s)}));
        // Still 1: the EU report did not go to the US server as well.
        QCOMPARE(m_us->requests().size(), 1);
        QCOMPARE(m_eu->requests().size(), 1);
        // The region changes the address but not the key: the environment is still qa1.
        QCOMPARE(m_eu->requests().first().header("x-api-key"), m_origins.nonProdKey.toUtf8());

        // An environment switch changes the key.
        session->environment = u"Environment.prod"_s;
        ql::test::run(report(container, {record(u"u1"_s)}));
        // The region stays EU, so this report is the second one there; only the key differs.
        QCOMPARE(m_eu->requests().size(), 2);
        QCOMPARE(m_eu->requests().last().header("x-api-key"), m_origins.prodKey.toUtf8());
        QVERIFY(!g_console.join(u'\n').contains(m_origins.prodKey));
    }

    void failuresReachTheCaller_data()
    {
        QTest::addColumn<QString>("environment");
        // The status the failure should carry; 0 means it has no response at all.
        QTest::addColumn<int>("status");
        QTest::newRow("reply outside 2xx") << u"Environment.qa1"_s << 503;
        QTest::newRow("no address for stage") << u"Environment.stage"_s << 0;
    }

    void failuresReachTheCaller()
    {
        QFETCH(QString, environment);
        QFETCH(int, status);
        // Takes the place of init()'s 200 for this route. It is set for the stage row too, so a
        // request that did get out would show as 503 instead of 0.
        m_us->on("POST", "/locations/batch", Reply::json(503, "{\"error\":\"busy\"}"));
        auto session = std::make_shared<PlainSession>();
        session->environment = environment;
        ql::ProviderContainer container({ql::apiSessionProvider.overrideWithValue(session)});
        // runToEnd keeps the failure in the outcome, where failureAs can look for an HttpFailure.
        const auto outcome = ql::test::runToEnd(report(container, {record(u"u1"_s)}));
        QVERIFY(outcome->done);
        const auto failure = ql::test::failureAs<ql::rest::HttpFailure>(*outcome);
        QVERIFY(failure);
        QCOMPARE(failure->response() ? failure->response()->statusCode : 0, status);
        QVERIFY(g_console.join(u'\n').contains(u"error: "_s));
    }

    void clientHasItsOwnTimeouts()
    {
        auto session = std::make_shared<PlainSession>();
        ql::ProviderContainer container({ql::apiSessionProvider.overrideWithValue(session)});
        // Reads the client without sending anything. Both timeouts are two minutes, and a session
        // with nothing set gets the US address.
        const auto client = container.read(ql::reportLocationHttpClientProvider);
        QCOMPARE(client->http->options().connectTimeout, std::chrono::milliseconds(120'000));
        QCOMPARE(client->http->options().receiveTimeout, std::chrono::milliseconds(120'000));
        QCOMPARE(client->baseUrl, m_us->origin());
    }
};

#include "tst_report_location.moc"

} // namespace QL_FILE_SCOPE

// Networking needs an event loop but no screen, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestReportLocation)
