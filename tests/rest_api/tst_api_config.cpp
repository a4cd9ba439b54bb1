/*
 * Checks how the member API address is put together from environment, region and version, and how
 * a change of setting reaches whatever reads the published configuration. A hosts file with one
 * local port per environment and region is written to a temporary folder and named in an
 * environment variable, so an address in a failed comparison tells which host was picked. The
 * tests then read the provider from a fresh container, change settings through its notifier and
 * read again. Hosts are process-wide state: after a change of file or variable they must be
 * reloaded, and a test that replaces them puts the full table back at its end.
 */
#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;

namespace {

// One origin per environment and region, so every address says where it came from.
QString origin(const char* environment, const char* region)
{
    // The position in this list sets the tens digit of the port and the region sets the last
    // digit: qa1 in us is 1100 + 10 * 1 + 0 = 1110, prod in eu is 1100 + 10 * 3 + 1 = 1131.
    static const QStringList environments {u"dev3"_s, u"qa1"_s, u"stage"_s, u"prod"_s};
    const int port =
        1100 + 10 * int(environments.indexOf(QString::fromLatin1(environment))) + (qstrcmp(region, "eu") == 0 ? 1 : 0);
    return u"http://127.0.0.1:"_s + QString::number(port);
}

// Counts runs of the builder below. init() sets it back to zero before each test function, so a
// test can compare it with absolute numbers.
int builds = 0;

// Something built from the published configuration, as the API classes will be.
const ql::Provider<QString> usersApiAddress("usersApiAddress", [](ql::Ref& ref) {
    // Watching, not just reading, ties this value to the configuration: a changed configuration
    // makes the next read run the builder again.
    ++builds;
    return ref.watch(qLDovrennaApiConfigProvider).baseUrl + u"/users"_s;
});

} // namespace

class TestApiConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        nlohmann::ordered_json hosts;
        for (const char* environment : {"dev3", "qa1", "stage", "prod"})
            for (const char* region : {"us", "eu"})
                hosts["memberApi"][environment][region] = origin(environment, region).toStdString();
        writeHosts(QByteArray::fromStdString(hosts.dump()));
    }

    void cleanupTestCase()
    {
        // The variable points into m_dir, which is deleted with the test object, so it is dropped
        // and the hosts are loaded again without it.
        qunsetenv("QUILLORANE_HOSTS_FILE");
        ql::HostsConfig::reload();
    }

    void init() { builds = 0; }

    void freshConfigFollowsItsSettings()
    {
        ql::ProviderContainer container;
        // With nothing overridden the configuration starts at qa1, us and v2, hence port 1110.
        QCOMPARE(container.read(qLDovrennaApiConfigProvider).baseUrl, origin("qa1", "us") + u"/api/v2"_s);

        auto config = container.notifier(qLDovrennaApiConfigProvider);
        QCOMPARE(config->environment(), QLEnvironment::qa1);
        QCOMPARE(config->region(), QLRegion::us);
        QCOMPARE(config->version(), QLDovrennaVersion::v2);

        // The notifier and the container must agree after a change. The region moves the port from
        // 1110 to 1111, and the environment change below keeps that region and gives 1131.
        config->setRegion(QLRegion::eu);
        QCOMPARE(container.read(qLDovrennaApiConfigProvider).baseUrl, origin("qa1", "eu") + u"/api/v2"_s);
        QCOMPARE(config->baseUrl(), origin("qa1", "eu") + u"/api/v2"_s);

        config->setEnvironment(QLEnvironment::prod);
        QCOMPARE(container.read(qLDovrennaApiConfigProvider).baseUrl, origin("prod", "eu") + u"/api/v2"_s);
        QCOMPARE(config->environment(), QLEnvironment::prod);
        QCOMPARE(config->region(), QLRegion::eu);
    }

    void buildAppliesTheStoredEnvironment()
    {
        // The override supplies a function, which the configuration calls while it is built; the
        // region keeps its default, so the port is 1120.
        ql::ProviderContainer container(
            {qLStoredEnvironmentProvider.overrideWithValue(std::function<QLEnvironment()>([] { return QLEnvironment::stage; }))});
        QCOMPARE(container.read(qLDovrennaApiConfigProvider).baseUrl, origin("stage", "us") + u"/api/v2"_s);
        QCOMPARE(container.notifier(qLDovrennaApiConfigProvider)->environment(), QLEnvironment::stage);
    }

    void dependantsAreRebuiltOnlyWhenTheAddressChanges()
    {
        ql::ProviderContainer container;
        QCOMPARE(container.read(usersApiAddress), origin("qa1", "us") + u"/api/v2/users"_s);
        QCOMPARE(builds, 1);

        auto config = container.notifier(qLDovrennaApiConfigProvider);
        // The listener is added after the first build and gets no call for the value already
        // there, so the list holds later changes alone.
        QList<QString> published;
        auto subscription =
            container.listen(qLDovrennaApiConfigProvider,
                             [&](const std::optional<QLApiConfig>&, const QLApiConfig& next) { published.append(next.baseUrl); });

        config->setEnvironment(QLEnvironment::qa1); // the same address: an equal configuration
        QCOMPARE(container.read(usersApiAddress), origin("qa1", "us") + u"/api/v2/users"_s);
        QCOMPARE(builds, 1);
        QVERIFY(published.isEmpty());

        config->setEnvironment(QLEnvironment::dev3);
        // The read brings the dependant up to date: the second build sees port 1100, and the
        // listener has been told once.
        QCOMPARE(container.read(usersApiAddress), origin("dev3", "us") + u"/api/v2/users"_s);
        QCOMPARE(builds, 2);
        QCOMPARE(published, QList<QString> {origin("dev3", "us") + u"/api/v2"_s});
    }

    void missingHostChangesNothing()
    {
        // Just qa1 in us has a host here, so the default configuration builds but a switch to eu
        // finds none.
        writeHosts("{\"memberApi\": {\"qa1\": {\"us\": \"http://127.0.0.1:1110\"}}}"_ba);
        ql::ProviderContainer container;
        auto config = container.notifier(qLDovrennaApiConfigProvider);
        QVERIFY_THROWS_EXCEPTION(ql::StateError, config->setRegion(QLRegion::eu));
        // The failed setter must leave both the region and the published address as they were, so
        // the host has to be found before the new region is kept.
        QCOMPARE(config->region(), QLRegion::us);
        QCOMPARE(container.read(qLDovrennaApiConfigProvider).baseUrl, u"http://127.0.0.1:1110/api/v2"_s);
        // Restores the full table, as the one-host file would otherwise stay in force for the
        // functions that follow.
        initTestCase();
    }

    void bundledHostsAreHttps()
    {
        qunsetenv("QUILLORANE_HOSTS_FILE");
        ql::HostsConfig::reload();
        for (auto environment : {QLEnvironment::dev3, QLEnvironment::qa1, QLEnvironment::stage, QLEnvironment::prod}) {
            for (auto region : {QLRegion::us, QLRegion::eu}) {
                const QUrl url(memberApiBaseUrl(environment, region));
                QCOMPARE(url.scheme(), u"https"_s);
                // QUrl gives -1 when the address names no port, which also rules out the local
                // test hosts.
                QCOMPARE(url.port(), -1);
                QCOMPARE(url.path(), u"/api/v2"_s);
            }
        }
        initTestCase();
    }

    void textForms()
    {
        QCOMPARE(enumText(QLEnvironment::prod), u"QLEnvironment.prod"_s);
        QCOMPARE(enumText(QLEnvironment::qa1), u"QLEnvironment.qa1"_s);
        QCOMPARE(enumText(QLRegion::eu), u"QLRegion.eu"_s);
        QCOMPARE(enumText(QLDovrennaVersion::v2), u"QLDovrennaVersion.v2"_s);
        const QLApiConfig config {u"https://a.example/api/v2"_s};
        QCOMPARE(config.toString(), u"QLApiConfig(baseUrl: https://a.example/api/v2)"_s);
        QCOMPARE(ql::json::dump(config.toJson()), "{\"baseUrl\":\"https://a.example/api/v2\"}"_ba);
        QCOMPARE(QLApiConfig::fromJson(config.toJson()), config);
    }

private:
    void writeHosts(const QByteArray& json)
    {
        const QString path = m_dir.filePath(u"hosts.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        // Closing flushes the text to disk; the reload below must find the whole file and the
        // variable already set.
        file.close();
        qputenv("QUILLORANE_HOSTS_FILE", path.toUtf8());
        ql::HostsConfig::reload();
    }

    QTemporaryDir m_dir;
};

#include "tst_api_config.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestApiConfig)
