#include "kernel/errors.h"
#include "kernel/hosts_config.h"

#include <QTemporaryFile>
#include <QTest>

using ql::HostsConfig;

class TestHostsConfig : public QObject {
    Q_OBJECT

private slots:
    void acceptableHosts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("https") << QStringLiteral("https://us.api.example.invalid") << true;
        QTest::newRow("http loopback v4") << QStringLiteral("http://127.0.0.1:8080") << true;
        QTest::newRow("http loopback range") << QStringLiteral("http://127.0.0.2:8080") << true;
        QTest::newRow("http localhost") << QStringLiteral("http://localhost:1") << true;
        QTest::newRow("http loopback v6") << QStringLiteral("http://[::1]:8080") << true;
        QTest::newRow("http remote") << QStringLiteral("http://api.example.com") << false;
        QTest::newRow("http private") << QStringLiteral("http://192.168.1.4") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1") << false;
        QTest::newRow("no host") << QStringLiteral("https://") << false;
    }
    void acceptableHosts()
    {
        QFETCH(QString, address);
        QFETCH(bool, acceptable);
        QCOMPARE(HostsConfig::isAcceptableHost(address), acceptable);
    }

    void bundledFileHasEveryMemberApiHost()
    {
        qunsetenv("QUILLORANE_HOSTS_FILE");
        HostsConfig::reload();
        const auto& config = HostsConfig::instance();
        for (const char* env : {"dev3", "qa1", "stage", "prod"}) {
            for (const char* region : {"us", "eu"}) {
                const QString host = config.memberApiHost(QLatin1String(env), QLatin1String(region));
                QVERIFY2(host.startsWith(QLatin1String("https://")), qPrintable(host));
                QVERIFY2(host.endsWith(QLatin1String(".invalid")), qPrintable(host));
            }
        }
        QCOMPARE(config.memberApiHost(QStringLiteral("qa2"), QStringLiteral("us")), QString());
        QVERIFY(config.text({QStringLiteral("memberApiEu")}).endsWith(QLatin1String(".invalid")));
        for (const char* service : {"locationBatch", "portal"}) {
            for (const char* name : {"dev3", "qa1", "prod", "eu"}) {
                const QString host = config.text({QLatin1String(service), QLatin1String(name)});
                QVERIFY2(host.startsWith(QLatin1String("https://")) && host.endsWith(QLatin1String(".invalid")),
                         qPrintable(host));
            }
        }
        for (const char* key : {"prod", "nonProd"})
            QCOMPARE(config.text({QStringLiteral("locationBatchKeys"), QLatin1String(key)}).size(), 32);
    }

    void environmentFileReplacesBundled()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("{\"memberApi\":{\"qa1\":{\"us\":\"http://127.0.0.1:4567\"}}}");
        file.close();
        qputenv("QUILLORANE_HOSTS_FILE", file.fileName().toUtf8());
        HostsConfig::reload();
        QCOMPARE(HostsConfig::instance().memberApiHost(QStringLiteral("qa1"), QStringLiteral("us")),
                 QStringLiteral("http://127.0.0.1:4567"));
        qunsetenv("QUILLORANE_HOSTS_FILE");
        HostsConfig::reload();
    }

    void rejectsUnsafeOrMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain http remote") << QByteArray("{\"memberApi\":{\"qa1\":{\"us\":\"http://evil.example\"}}}");
        QTest::newRow("nested in list") << QByteArray("{\"x\":[\"http://10.0.0.1\"]}");
        QTest::newRow("member api host without scheme")
            << QByteArray("{\"memberApi\":{\"qa1\":{\"us\":\"api.example.com\"}}}");
        QTest::newRow("member api host not text") << QByteArray("{\"memberApi\":{\"qa1\":{\"us\":7}}}");
        QTest::newRow("member api region table not an object") << QByteArray("{\"memberApi\":{\"qa1\":[]}}");
        QTest::newRow("eu member host without scheme") << QByteArray("{\"memberApiEu\":\"eu.example.com\"}");
        QTest::newRow("location batch host without scheme")
            << QByteArray("{\"locationBatch\":{\"qa1\":\"loc.example.com\"}}");
        QTest::newRow("portal table not an object") << QByteArray("{\"portal\":\"https://portal.example\"}");
        QTest::newRow("key of 31 characters")
            << QByteArray("{\"locationBatchKeys\":{\"prod\":\"0123456789012345678901234567890\"}}");
        QTest::newRow("key of 33 characters")
            << QByteArray("{\"locationBatchKeys\":{\"nonProd\":\"012345678901234567890123456789012\"}}");
        QTest::newRow("key not text") << QByteArray("{\"locationBatchKeys\":{\"prod\":12}}");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("not json") << QByteArray("{");
    }
    void rejectsUnsafeOrMalformedFiles()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, HostsConfig::fromJson(json));
    }
};

QTEST_GUILESS_MAIN(TestHostsConfig)
#include "tst_hosts_config.moc"
