/*
 * Checks how HostsConfig reads its table of service addresses and keys: which addresses it
 * accepts, what the bundled file holds, and what it refuses. Tests of parsing rules hand JSON
 * straight to fromJson(), while tests of loading point QUILLORANE_HOSTS_FILE at a temporary file
 * and call reload(). That variable and HostsConfig::instance() belong to the whole process, so the
 * loading tests unset the variable and reload again to bring the bundled table back. Tables of
 * rows feed the test of the same name, one run per row.
 */
#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kit/hostile_input.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace QL_FILE_SCOPE {

using ql::HostsConfig;
using namespace Qt::StringLiterals;

// The order in a loading test matters: set or unset the variable first, then reload(), and only
// then read instance(), because changing the variable alone is not expected to change a table
// already loaded.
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
        // A private network address is still another machine, so plain http to it is refused like
        // any remote one.
        QTest::newRow("http private") << QStringLiteral("http://192.168.1.4") << false;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1") << false;
        // The right scheme is not enough: an address must also name a host.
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
        // A value inherited from the shell would replace the bundled file, so it is removed before
        // the reload.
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
        // An environment the table does not hold gives an empty string instead of an exception, so
        // callers have to check for it.
        QCOMPARE(config.memberApiHost(QStringLiteral("qa2"), QStringLiteral("us")), QString());
        // text() takes the path of keys from the top of the JSON object: one key here, two for a
        // value inside a service's table.
        QVERIFY(config.text({QStringLiteral("memberApiEu")}).endsWith(QLatin1String(".invalid")));
        for (const char* service : {"locationBatch", "portal"}) {
            for (const char* name : {"dev3", "qa1", "prod", "eu"}) {
                const QString host = config.text({QLatin1String(service), QLatin1String(name)});
                QVERIFY2(host.startsWith(QLatin1String("https://")) && host.endsWith(QLatin1String(".invalid")),
                         qPrintable(host));
            }
        }
        // The length agrees with the rows further down that refuse 31 and 33 characters: a
        // location batch key has exactly 32.
        for (const char* key : {"prod", "nonProd"})
            QCOMPARE(config.text({QStringLiteral("locationBatchKeys"), QLatin1String(key)}).size(), 32);
        QVERIFY(config.text({QStringLiteral("geocoding"), QStringLiteral("origin")}).endsWith(QLatin1String(".invalid")));
        // Likewise 39 is the one length accepted for the geocoding key; 38 and 40 are refused
        // below.
        QCOMPARE(config.text({QStringLiteral("geocoding"), QStringLiteral("key")}).size(), 39);
    }

    // A key may hold letters of both cases, digits, '-' and '_'.
    void geocodingKeyOfEveryAllowedKind()
    {
        // The eight characters in front take both ends of each allowed range plus the two signs,
        // and 31 more make 8 + 31 = 39, so the length cannot be the reason if this key is refused.
        const QByteArray key = "AZaz09-_" + QByteArray(31, 'm');
        const HostsConfig config =
            HostsConfig::fromJson("{\"geocoding\":{\"origin\":\"https://maps.example\",\"key\":\"" + key + "\"}}");
        QCOMPARE(config.text({QStringLiteral("geocoding"), QStringLiteral("key")}), QString::fromLatin1(key));
    }

    // Only qa1/us is in the file, with a loopback address that the bundled table, all https,
    // cannot give. Reading it back therefore proves that the table came from the file.
    void environmentFileReplacesBundled()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("{\"memberApi\":{\"qa1\":{\"us\":\"http://127.0.0.1:4567\"}}}");
        // Closing writes out the buffered bytes before reload() opens the file by name. The file
        // itself stays on disk until the QTemporaryFile object is destroyed.
        file.close();
        qputenv("QUILLORANE_HOSTS_FILE", file.fileName().toUtf8());
        HostsConfig::reload();
        QCOMPARE(HostsConfig::instance().memberApiHost(QStringLiteral("qa1"), QStringLiteral("us")),
                 QStringLiteral("http://127.0.0.1:4567"));
        qunsetenv("QUILLORANE_HOSTS_FILE");
        HostsConfig::reload();
    }

    // Each row is meant to break one rule while the rest of its JSON is acceptable, so that the
    // refusal can only come from that rule. Keep this in mind when adding rows: a geocoding row
    // about the origin needs a key of 39 valid characters, and one about the key needs a good
    // origin.
    void rejectsUnsafeOrMalformedFiles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("plain http remote") << QByteArray("{\"memberApi\":{\"qa1\":{\"us\":\"http://evil.example\"}}}");
        // The key "x" names no known service and the address sits in a list, yet it must be
        // refused: the address rule covers values anywhere in the file, not just the known
        // entries.
        QTest::newRow("nested in list") << QByteArray("{\"x\":[\"http://10.0.0.1\"]}");
        // With no scheme this text is not a plain http address, so it takes the stricter rule for
        // member hosts to refuse it.
        QTest::newRow("member api host without scheme") << QByteArray("{\"memberApi\":{\"qa1\":{\"us\":\"api.example.com\"}}}");
        QTest::newRow("member api host not text") << QByteArray("{\"memberApi\":{\"qa1\":{\"us\":7}}}");
        QTest::newRow("member api region table not an object") << QByteArray("{\"memberApi\":{\"qa1\":[]}}");
        QTest::newRow("eu member host without scheme") << QByteArray("{\"memberApiEu\":\"eu.example.com\"}");
        QTest::newRow("location batch host without scheme") << QByteArray("{\"locationBatch\":{\"qa1\":\"loc.example.com\"}}");
        QTest::newRow("portal table not an object") << QByteArray("{\"portal\":\"https://portal.example\"}");
        // One character short of 32; the next row is one too long, so together they pin the exact
        // length.
        QTest::newRow("key of 31 characters")
            << QByteArray("{\"locationBatchKeys\":{\"prod\":\"0123456789012345678901234567890\"}}");
        QTest::newRow("key of 33 characters")
            << QByteArray("{\"locationBatchKeys\":{\"nonProd\":\"012345678901234567890123456789012\"}}");
        QTest::newRow("key not text") << QByteArray("{\"locationBatchKeys\":{\"prod\":12}}");
        QTest::newRow("geocoding origin with a path")
            << QByteArray("{\"geocoding\":{\"origin\":\"https://maps.example/x\",\"key\":\"" + QByteArray(39, 'k') + "\"}}");
        QTest::newRow("geocoding over plain http")
            << QByteArray("{\"geocoding\":{\"origin\":\"http://maps.example\",\"key\":\"" + QByteArray(39, 'k') + "\"}}");
        QTest::newRow("geocoding key of 38 characters")
            << QByteArray("{\"geocoding\":{\"origin\":\"https://maps.example\",\"key\":\"" + QByteArray(38, 'k') + "\"}}");
        // 38 letters and one '&' make the full 39, so the character alone is at fault. In a query
        // '&' would end the value and start another.
        QTest::newRow("geocoding key with a character a query would change")
            << QByteArray("{\"geocoding\":{\"origin\":\"https://maps.example\",\"key\":\"" + QByteArray(38, 'k') + "&\"}}");
        QTest::newRow("geocoding key of 40 characters")
            << QByteArray("{\"geocoding\":{\"origin\":\"https://maps.example\",\"key\":\"" + QByteArray(40, 'k') + "\"}}");
        // The two bytes are the UTF-8 form of one letter, so the key has 39 characters in 40
        // bytes; it must be refused whichever of the two is counted.
        QTest::newRow("geocoding key with a letter outside ASCII") << QByteArray(
            "{\"geocoding\":{\"origin\":\"https://maps.example\",\"key\":\"" + QByteArray(38, 'k') + "\xc3\xa9\"}}");
        QTest::newRow("geocoding key with a space")
            << QByteArray("{\"geocoding\":{\"origin\":\"https://maps.example\",\"key\":\"" + QByteArray(38, 'k') + " \"}}");
        QTest::newRow("geocoding without key") << QByteArray("{\"geocoding\":{\"origin\":\"https://maps.example\"}}");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("not json") << QByteArray("{");
        // Depth is the only fault here, since the brackets are balanced. The parser has to give up
        // with an exception instead of recursing until the stack runs out.
        QTest::newRow("nested 100,000 deep") << "{\"x\":" + ql::test::nestedJsonArrays(100'000) + "}";
    }
    void rejectsUnsafeOrMalformedFiles()
    {
        QFETCH(QByteArray, json);
        // The type matters: another exception, or none, fails the row.
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, HostsConfig::fromJson(json));
    }

    // The member's token goes to these: an entry is an origin, nothing more.
    void memberApiEntriesAreOrigins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("host") << u"https://h.invalid"_s << true;
        QTest::newRow("host and port") << u"https://h.invalid:8443"_s << true;
        // The accepted rows are compared with the text as written, so this slash has to come back
        // from memberApiHost() and is not trimmed.
        QTest::newRow("trailing slash") << u"https://h.invalid/"_s << true;
        QTest::newRow("loopback and port") << u"http://127.0.0.1:4567"_s << true;
        QTest::newRow("user, path, query and fragment") << u"https://user:pw@h.invalid/p?q#f"_s << false;
        QTest::newRow("user") << u"https://user@h.invalid"_s << false;
        // The '@' by itself is refused, though the user name before it is empty; the same goes for
        // a '?' with nothing after it below.
        QTest::newRow("empty user") << u"https://@h.invalid"_s << false;
        QTest::newRow("path") << u"https://h.invalid/api"_s << false;
        QTest::newRow("query") << u"https://h.invalid?q"_s << false;
        QTest::newRow("empty query") << u"https://h.invalid?"_s << false;
        QTest::newRow("fragment") << u"https://h.invalid#f"_s << false;
    }
    void memberApiEntriesAreOrigins()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        const QByteArray json = "{\"memberApi\":{\"qa1\":{\"us\":\"" + origin.toUtf8() + "\"}}}";
        if (accepted)
            QCOMPARE(HostsConfig::fromJson(json).memberApiHost(u"qa1"_s, u"us"_s), origin);
        else
            QVERIFY_THROWS_EXCEPTION(ql::FormatException, HostsConfig::fromJson(json));
    }

    // A file that cannot be used is reported with its name and what is wrong, never silently.
    void unusableFileNamesItselfAndTheFault_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-": no file at all
        QTest::addColumn<QString>("fault");
        // The system's own wording for a file that does not exist.
        QTest::newRow("missing") << QByteArray("-") << u"No such file or directory"_s;
        QTest::newRow("empty") << QByteArray() << u"cannot be used: it is empty"_s;
        QTest::newRow("only blanks") << QByteArray(" \n\t") << u"cannot be used: it is empty"_s;
        QTest::newRow("not JSON") << QByteArray("memberApi=") << u"cannot be used: The hosts file is not readable JSON"_s;
        QTest::newRow("not an object") << QByteArray("[1]") << u"cannot be used: The hosts file is not a JSON object"_s;
    }
    void unusableFileNamesItselfAndTheFault()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        const QString name = folder.filePath(u"hosts.json"_s);
        // For "-" the name points into a folder that exists but holds no such file. Otherwise the
        // QFile ends with this block, which closes it and writes its bytes out before reload()
        // reads them.
        if (content != "-") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        qputenv("QUILLORANE_HOSTS_FILE", name.toUtf8());
        // Stays empty if reload() does not throw, and then the check for the file name fails, so a
        // silent load cannot pass.
        QString message;
        try {
            HostsConfig::reload();
        } catch (const ql::Exception& e) {
            message = QString::fromUtf8(e.what());
        }
        // Undone before the checks: a failing check leaves the function at once, and the next test
        // would otherwise start with the unusable file.
        qunsetenv("QUILLORANE_HOSTS_FILE");
        HostsConfig::reload();
        QVERIFY2(message.contains(name), qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
    }

    // Start-up reads the file named in the environment: a hostile one is reported as invalid.
    void deeplyNestedFileIsReportedInvalid()
    {
        // The member host in front is valid and the deep part comes under a later key, so a good
        // beginning must not get the file accepted.
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("{\"memberApi\":{\"qa1\":{\"us\":\"http://127.0.0.1:4567\"}},\"later\":" + ql::test::nestedJsonArrays(100'000)
                   + "}");
        file.close();
        qputenv("QUILLORANE_HOSTS_FILE", file.fileName().toUtf8());
        try {
            HostsConfig::reload();
            QFAIL("loaded");
        } catch (const ql::FormatException& e) {
            // The whole message is compared: the file's name first, then the parser's reason with
            // its limit of 128 levels, far below the 100,000 written.
            QCOMPARE(QString::fromUtf8(e.what()),
                     u"The hosts file "_s + file.fileName()
                         + u" cannot be used: The hosts file is not readable JSON: nested deeper than 128 levels"_s);
        }
        qunsetenv("QUILLORANE_HOSTS_FILE");
        HostsConfig::reload();
    }
};

#include "tst_hosts_config.moc"

} // namespace QL_FILE_SCOPE

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHostsConfig)
