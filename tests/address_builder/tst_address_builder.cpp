/*
 * Checks the addresses and keys that ApiManager builds from the account region, the device region
 * and the environment name. A hosts file made for the run gives each host its own port, so the
 * port in an expected address tells which host had to be chosen. That file is set up before the
 * first test and dropped after the last. Three tests are tables over a PlainSession; the others go
 * through the provider container or the log filter.
 */
#include "core/http_client/api_manager.h"
#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"
#include "kit/scoped_hosts_file.h"
#include "plain_session.h"
#include "ql_logging/log.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::ApiManager;
using ql::rest::QLRegion;
using ql::test::PlainSession;

namespace {

// Distinct loopback origins for every host, so that each row shows which one was chosen. Nothing listens.
QByteArray hostsJson()
{
    // The qa1 us member address and the eu portal end in a slash, but no expected address keeps
    // it, so these rows also check that it is removed. Only memberApi has a stage entry.
    return QByteArrayLiteral("{\"memberApi\":{"
                             "\"dev3\":{\"us\":\"http://127.0.0.1:1031\",\"eu\":\"http://127.0.0.1:1032\"},"
                             "\"qa1\":{\"us\":\"http://127.0.0.1:1011/\",\"eu\":\"http://127.0.0.1:1012\"},"
                             "\"stage\":{\"us\":\"http://127.0.0.1:1021\",\"eu\":\"http://127.0.0.1:1022\"},"
                             "\"prod\":{\"us\":\"http://127.0.0.1:1001\",\"eu\":\"http://127.0.0.1:1002\"}},"
                             "\"memberApiEu\":\"http://127.0.0.1:1099\","
                             "\"locationBatch\":{\"dev3\":\"http://127.0.0.1:2031\",\"qa1\":\"http://127.0.0.1:2011\","
                             "\"prod\":\"http://127.0.0.1:2001\",\"eu\":\"http://127.0.0.1:2099\"},"
                             "\"portal\":{\"dev3\":\"http://127.0.0.1:3031\",\"qa1\":\"http://127.0.0.1:3011\","
                             "\"prod\":\"http://127.0.0.1:3001\",\"eu\":\"http://127.0.0.1:3099/\"},"
                             "\"locationBatchKeys\":{\"prod\":\"PRODKEY-0123456789abcdefghijklmn\","
                             "\"nonProd\":\"TESTKEY-0123456789abcdefghijklmn\"}}");
}

// Both keys must stay equal to the locationBatchKeys texts in the hosts file above.
const auto kProdKey = u"PRODKEY-0123456789abcdefghijklmn"_s;
const auto kTestKey = u"TESTKEY-0123456789abcdefghijklmn"_s;

QString local(int port)
{
    return u"http://127.0.0.1:"_s + QString::number(port);
}

} // namespace

class TestAddressBuilder : public QObject {
    Q_OBJECT

private:
    // Held from initTestCase to cleanupTestCase, which Qt Test runs once each around all the
    // tests.
    std::unique_ptr<ql::test::ScopedHostsFile> m_hosts;

private slots:
    void initTestCase() { m_hosts = std::make_unique<ql::test::ScopedHostsFile>(hostsJson()); }
    void cleanupTestCase() { m_hosts.reset(); }

    void addresses_data()
    {
        QTest::addColumn<std::optional<QLRegion>>("accountRegion");
        QTest::addColumn<QLRegion>("deviceRegion");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("memberApi");
        QTest::addColumn<QString>("locationBatch");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("portal");

        // A typed empty optional: a plain std::nullopt would not match the column's type.
        const std::optional<QLRegion> none;
        // In region eu each service has one address, whatever the environment is.
        const QString eu[] = {local(1099) + u"/api/v2"_s, local(2099), local(3099)};
        for (const QString& environment :
             {u"Environment.dev3"_s, u"Environment.qa1"_s, u"Environment.stage"_s, u"Environment.prod"_s, QString()}) {
            // The key follows the environment even in region eu, where the addresses do not: prod
            // gets the production key, the other four names the test key.
            const QString key = environment == u"Environment.prod"_s ? kProdKey : kTestKey;
            QTest::addRow("no account, device eu, '%s'", qPrintable(environment))
                << none << QLRegion::eu << environment << eu[0] << eu[1] << key << eu[2];
        }
        // The account's region goes before the device's: account us on an eu device gives the us
        // ports 1011, 2011 and 3011.
        QTest::newRow("restored empty account us wins over device eu")
            << std::optional(QLRegion::us) << QLRegion::eu << u"Environment.qa1"_s << local(1011) + u"/api/v2"_s << local(2011)
            << kTestKey << local(3011);
        QTest::newRow("us account in dev3, device eu") << std::optional(QLRegion::us) << QLRegion::eu << u"Environment.dev3"_s
                                                       << local(1031) + u"/api/v2"_s << local(2031) << kTestKey << local(3031);
        // The same rule the other way round: account eu on a us device gives the eu ports, with
        // the production key because the environment is prod.
        QTest::newRow("eu account, device us")
            << std::optional(QLRegion::eu) << QLRegion::us << u"Environment.prod"_s << eu[0] << eu[1] << kProdKey << eu[2];
        QTest::newRow("prod us") << none << QLRegion::us << u"Environment.prod"_s << local(1001) + u"/api/v2"_s << local(2001)
                                 << kProdKey << local(3001);
        // The hosts file does have a member address for stage (port 1021), so the empty result
        // shows that it is not used.
        QTest::newRow("stage us: empty addresses, test key")
            << none << QLRegion::us << u"Environment.stage"_s << QString() << QString() << kTestKey << QString();
        QTest::newRow("empty environment reads as qa1, test key")
            << none << QLRegion::us << QString() << local(1011) + u"/api/v2"_s << local(2011) << kTestKey << local(3011);
        // The whole text "Environment.qa1" is needed. A bare "qa1" matches no environment, which
        // empties the addresses but still gives the test key.
        QTest::newRow("name without its prefix names nothing")
            << none << QLRegion::us << u"qa1"_s << QString() << QString() << kTestKey << QString();
        // Although this text ends in "prod", it must not bring out the production key.
        QTest::newRow("rest library's text names nothing here")
            << none << QLRegion::us << u"QLEnvironment.prod"_s << QString() << QString() << kTestKey << QString();
    }

    void addresses()
    {
        QFETCH(std::optional<QLRegion>, accountRegion);
        QFETCH(QLRegion, deviceRegion);
        QFETCH(QString, environment);
        QFETCH(QString, memberApi);
        QFETCH(QString, locationBatch);
        QFETCH(QString, key);
        QFETCH(QString, portal);

        auto session = std::make_shared<PlainSession>();
        session->setAccountRegion(accountRegion);
        session->region = deviceRegion;
        session->environment = environment;
        const ApiManager manager(session);
        QCOMPARE(manager.getMobileApiUrl(), memberApi);
        QCOMPARE(manager.getMobileGeocodingApiUrl(), locationBatch);
        QCOMPARE(manager.getMobileGeocodingApiKey(), key);
        QCOMPARE(manager.getHalvecortBaseUrl(), portal);
        // In the rows with empty addresses, this and the image address below consist of the path
        // alone.
        QCOMPARE(manager.getSsoUrl(), portal + u"/mobile-app-sso-login.html"_s);
        QCOMPARE(manager.getImageResourceUrl(u"img-7"_s), memberApi + u"/resources/images/img-7"_s);
    }

    void portalHomePage_data()
    {
        QTest::addColumn<std::optional<qint64>>("organization");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("settings and token") << std::optional<qint64>(42) << std::optional(u"tok-1"_s)
                                            << local(3011) + u"/42/home?Authorization=tok-1&from=member"_s;
        // An unencoded "&" would end the token and start another parameter, so "+", "/", "=" and
        // "&" must come out as %2B, %2F, %3D and %26.
        QTest::newRow("token with reserved characters stays one value")
            << std::optional<qint64>(7) << std::optional(u"a+b/c=&d"_s)
            << local(3011) + u"/7/home?Authorization=a%2Bb%2Fc%3D%26d&from=member"_s;
        // Absent values leave their places empty and do not shorten the address, hence the double
        // slash where the organization's number would stand.
        QTest::newRow("neither settings nor token")
            << std::optional<qint64>() << std::optional<QString>() << local(3011) + u"//home?Authorization=&from=member"_s;
    }

    void portalHomePage()
    {
        QFETCH(std::optional<qint64>, organization);
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, expected);
        auto session = std::make_shared<PlainSession>();
        session->environment = u"Environment.qa1"_s;
        // Settings are created only when the row has a number, so the last row tests absent
        // settings, not settings without a number.
        if (organization) {
            session->settings.emplace();
            session->settings->organizationId = *organization;
        }
        session->token = token;
        QCOMPARE(ApiManager(session).getHalvecortUri(), expected);
    }

    void imageResourceIdIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        const QString base = local(1011) + u"/api/v2/resources/images/"_s;
        // Letters, digits and "-", "_", ".", "~" need no encoding in a path and must stay as they
        // are.
        QTest::newRow("plain id unchanged") << u"Environment.qa1"_s << u"Ab-9_x.y~z"_s << base + u"Ab-9_x.y~z"_s;
        // The dots stay, but each slash becomes %2F, so "../a" remains part of one segment and
        // cannot lead to another folder.
        QTest::newRow("slash and query characters encoded")
            << u"Environment.qa1"_s << u"../a/b?c#d"_s << base + u"..%2Fa%2Fb%3Fc%23d"_s;
        // A blank must become %20, not "+", and a real plus becomes %2B, so the two cannot be
        // confused.
        QTest::newRow("blank and plus encoded") << u"Environment.qa1"_s << u"a b+c"_s << base + u"a%20b%2Bc"_s;
        // Environment stage has no member address, which leaves the path without a host.
        QTest::newRow("no base address") << u"Environment.stage"_s << u"abc"_s << u"/resources/images/abc"_s;
    }

    void imageResourceIdIsOnePathSegment()
    {
        QFETCH(QString, environment);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        auto session = std::make_shared<PlainSession>();
        session->environment = environment;
        QCOMPARE(ApiManager(session).getImageResourceUrl(id), expected);
    }

    void gettersFollowTheSessionAtEveryCall()
    {
        auto session = std::make_shared<PlainSession>();
        session->environment = u"Environment.prod"_s;
        ql::ProviderContainer container({ql::apiSessionProvider.overrideWithValue(session)});
        // The manager is read once and kept. The session then changes under it, and the port must
        // follow: 1001 for prod us, 1099 for an eu account, 1031 for dev3 us.
        const auto manager = container.read(ql::apiManagerProvider);
        QCOMPARE(manager->getMobileApiUrl(), local(1001) + u"/api/v2"_s);
        session->setAccountRegion(QLRegion::eu);
        QCOMPARE(manager->getMobileApiUrl(), local(1099) + u"/api/v2"_s);
        // Without an account the device's region counts again, which is us by default in
        // PlainSession.
        session->setAccountRegion(std::nullopt);
        session->environment = u"Environment.dev3"_s;
        QCOMPARE(manager->getMobileApiUrl(), local(1031) + u"/api/v2"_s);
    }

    void keysAreMaskedInLogLinesOnceTheBuilderExists()
    {
        auto session = std::make_shared<PlainSession>();
        // Nothing is called on this object; building it is what must make the log filter know the
        // keys.
        const ApiManager manager(session);
        const QString line = ql::Log::redact(u"keys "_s + kProdKey + u' ' + kTestKey);
        // Both keys must be masked, although this session's empty environment name selects only
        // the test key.
        QVERIFY(!line.contains(kProdKey));
        QVERIFY(!line.contains(kTestKey));
    }

    void noSessionYetIsAStateError()
    {
        ql::ProviderContainer container({ql::session::sessionManagerProvider.overrideWith(
            [](ql::Ref) -> QCoro::Task<std::shared_ptr<ql::session::SessionManager>> {
                throw ql::StateError("no session in this test");
                // Never reached, but co_return makes the lambda a coroutine, so the error is
                // carried by the task instead of leaving the call directly.
                co_return std::shared_ptr<ql::session::SessionManager> {};
            })});
        // The provider must pass the error on to the reader with its type unchanged.
        QVERIFY_THROWS_EXCEPTION(ql::StateError, container.read(ql::apiManagerProvider));
    }
};

#include "tst_address_builder.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAddressBuilder)
