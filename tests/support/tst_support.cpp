// The support tools' logic: verbose logging, the advanced-settings toggle, the log bundle, the
// connection test's probes and the developer tools, over a real session and the fake server.

#include "support_world.h"

#include "core/device_management/device_management_providers.h"
#include "kernel/errors.h"
#include "kernel/random_source.h"
#include "kit/patience.h"
#include "ql_logging/log_level.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_ui_toolkit/toast.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/message_polling.h"
#include "ui/mobile/support/advanced_settings_state.h"
#include "ui/mobile/support/connection_diagnostics.h"
#include "ui/mobile/support/developer_tools.h"
#include "ui/mobile/support/support_actions.h"
#include "ui/mobile/support/support_page_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <zip.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::support::ConnectionDiagnosticsState;
using ql::support::DeveloperTools;
using ql::support::SupportPageState;

namespace {

/// The entry names of a ZIP archive, sorted; {"<unreadable>"} when it cannot be opened.
QStringList zipEntryNames(const QString& path)
{
    int error = 0;
    // The archive is opened for reading only, so the check cannot change or create the file it
    // looks at.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {u"<unreadable>"_s};
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    // The names were copied into QStrings in the loop because libzip owns the returned text and
    // frees it with the archive. Discarding closes the archive without writing anything.
    zip_discard(archive);
    // Archive order is not part of what the tests check; the expected list is sorted the same way.
    names.sort();
    return names;
}

/// Waits (processing events) until `done` holds; false after five seconds.
template<typename F>
bool settle(F done)
{
    // The condition is tried again while events are processed, which lets timers, network replies
    // and coroutines move on. It must therefore be cheap and free of side effects.
    return QTest::qWaitFor(done, ql::test::patienceMs());
}

// Gives a fixed number in place of chance, so a value derived from it can be written down in a
// test.
class FixedRandom final : public ql::RandomSource {
public:
    explicit FixedRandom(double value) : m_value(value) {}
    double nextDouble() override { return m_value; }

private:
    double m_value;
};

// Notes each address and reports success, so no file manager or browser opens during the tests.
class RecordingLauncher final : public ql::ui::UrlLauncher {
public:
    bool launch(const QUrl& url) override
    {
        launched << url;
        return true;
    }
    QList<QUrl> launched;
};

/// A TLS server on 127.0.0.1 with a self-signed certificate made by the openssl tool: it completes no
/// handshake the client does not trust.
class SelfSignedServer : public QTcpServer {
public:
    // Makes the key and certificate, then listens on a port chosen by the system, which callers
    // read with serverPort(). Returns false on failure; `error` is filled only when the openssl
    // tool fails, with what it printed.
    bool start(QString* error)
    {
        const QString key = m_dir.filePath(u"key.pem"_s);
        const QString cert = m_dir.filePath(u"cert.pem"_s);
        QProcess openssl;
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, key, u"-out"_s,
                                     cert, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=127.0.0.1/O=Probe Test"_s});
        // waitForFinished() is also false when the program could not be started, and it is tested
        // first because the exit code has a meaning only after a finished run. The limit is a
        // generous minute, as making an RSA key can be slow.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            *error = QString::fromUtf8(openssl.readAllStandardError());
            return false;
        }
        QFile keyFile(key);
        QFile certFile(cert);
        if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
            return false;
        m_key = QSslKey(keyFile.readAll(), QSsl::Rsa);
        certificate = QSslCertificate(certFile.readAll());
        return listen(QHostAddress::LocalHost, 0);
    }

    // Public so that a test can compare the logged fingerprint, subject and expiry with those of
    // the certificate really served.
    QSslCertificate certificate;

protected:
    // Replaces the default, which would queue a plain QTcpSocket. The socket is a child of the
    // server and is freed with it.
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(handle);
        // Key and certificate have to be in place before startServerEncryption() begins the
        // handshake.
        socket->setPrivateKey(m_key);
        socket->setLocalCertificate(certificate);
        socket->startServerEncryption();
    }

private:
    QTemporaryDir m_dir;
    QSslKey m_key;
};

} // namespace

// All tests share one world because the logger takes its sinks once per process. Settings, routes,
// log files and fake counters therefore carry over from test to test: a test puts back what it
// changes, and measures logs and counters from a mark taken at its start.
class TestSupport : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::SupportWorld> m_world;
    RecordingLauncher m_launcher;

    ql::ProviderContainer* container() const { return &m_world->container(); }
    // Verbose logging has two halves: the flag the session stores and the level filter that acts
    // at once. These two helpers read them separately, so that a test can see one change without
    // the other.
    bool storedVerbose() const { return m_world->session->getVerboseLoggingEnabled(); }
    bool filterVerbose() const { return m_world->filter()->shouldLog(ql::LogLevel::Debug); }

    void setVerbose(bool verbose) { ql::test::run(ql::support::enableVerboseLogging(container(), verbose)); }

    ql::session::AdvancedSettings advanced() const { return m_world->session->getAdvancedSettings(); }

    /// Runs a connection test to its end and returns its state.
    std::unique_ptr<ConnectionDiagnosticsState> runDiagnostics()
    {
        auto state = std::make_unique<ConnectionDiagnosticsState>(container());
        state->start();
        // QVERIFY expands to a bare return, which does not compile in a function that returns a
        // value, so it sits in a lambda called on the spot. Each result stays an invalid QVariant
        // until its probe has ended. After a timeout the state is still returned, and the caller's
        // comparisons then meet the invalid value.
        [&] { QVERIFY(settle([&] { return state->internet().isValid() && state->api().isValid(); })); }();
        return state;
    }

private slots:
    void initTestCase()
    {
        m_world = std::make_unique<ql::test::SupportWorld>();
        // The launcher is a member of this object and is set as the global instance, so it has to
        // be taken out again in cleanupTestCase() before the object dies.
        ql::ui::UrlLauncher::setInstance(&m_launcher);
    }
    void cleanupTestCase()
    {
        ql::ui::UrlLauncher::setInstance(nullptr);
        m_world.reset();
    }
    void init()
    {
        // Runs before every data row, so a test may assume that verbose logging is off and that no
        // address has been opened.
        setVerbose(false);
        m_launcher.launched.clear();
    }

    void verboseLogging_setsFilterThenStoresFlag_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void verboseLogging_setsFilterThenStoresFlag()
    {
        QFETCH(bool, verbose);
        // Starting from the opposite value makes the change real; from the same value the checks
        // would pass even if nothing happened.
        setVerbose(!verbose);
        SupportPageState state(container());
        QCOMPARE(state.verboseLogging(), !verbose);
        state.setVerboseLogging(verbose);
        // The page's own value changes at once, while the session stores the flag later, hence the
        // wait on the next line. By the time the flag is stored the filter must have changed
        // already, so the filter is checked without a wait.
        QCOMPARE(state.verboseLogging(), verbose);
        QVERIFY(settle([&] { return storedVerbose() == verbose; }));
        QCOMPARE(filterVerbose(), verbose);
        // The filter lets Fatal through only while verbose logging is off. The test of the log
        // entry levels holds the same rule against the written file.
        QCOMPARE(m_world->filter()->shouldLog(ql::LogLevel::Fatal), !verbose);
    }

    void verboseRow_absentWhenForcedByOrganisation_data()
    {
        QTest::addColumn<QByteArray>("managed");
        QTest::addColumn<bool>("visible");
        QTest::newRow("not set") << "{}"_ba << true;
        QTest::newRow("forced") << R"({"forceDebugLogging": true})"_ba << false;
        // A managed value may arrive as text, and "TRUE" in capitals has to count as true.
        QTest::newRow("forced as text") << R"({"forceDebugLogging": "TRUE"})"_ba << false;
        QTest::newRow("not forced") << R"({"forceDebugLogging": false})"_ba << true;
    }
    void verboseRow_absentWhenForcedByOrganisation()
    {
        QFETCH(QByteArray, managed);
        QFETCH(bool, visible);
        auto values = std::make_shared<ql::test::FixedManagedValues>(ql::json::parse(managed));
        // A container of its own, apart from the shared world, so that the managed values of one
        // row do not reach other tests.
        ql::ProviderContainer bare({
            ql::device_management::deviceManagementProvider.overrideWith(
                [values](ql::Ref& ref) { return std::make_shared<ql::device_management::LiveDeviceManagement>(ref, values); }),
            ql::session::sessionManagerProvider.overrideWith(
                [](ql::Ref) -> QCoro::Task<std::shared_ptr<ql::session::SessionManager>> {
                    throw ql::StateError("no session here");
                    // Never reached, but a lambda is a coroutine only if it contains such a
                    // statement. With it, the exception above is carried by the task to whoever
                    // awaits it, instead of leaving the call itself.
                    co_return std::shared_ptr<ql::session::SessionManager>();
                }),
        });
        // The managed values have to be loaded before the page state asks for them. With the
        // session failing, the row's visibility can come from these values alone.
        ql::test::run(bare.read(ql::device_management::deviceManagementProvider)->configureDeviceManagement());
        SupportPageState state(&bare);
        QCOMPARE(state.verboseRowVisible(), visible);
    }

    void advancedToggle_invertsEnabledAndKeepsFastPolling_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("fastPolling");
        QTest::newRow("hidden, slow") << false << false;
        QTest::newRow("hidden, fast") << false << true;
        QTest::newRow("shown, fast") << true << true;
        QTest::newRow("shown, slow") << true << false;
    }
    void advancedToggle_invertsEnabledAndKeepsFastPolling()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, fastPolling);
        ql::test::run(m_world->session->setAdvancedSettings({enabled, fastPolling}));
        SupportPageState state(container());
        // The page state loads the stored settings in its own time. Toggling before they arrive
        // could invert a value that is not the stored one.
        QVERIFY(settle([&] { return state.advancedEnabled() == enabled; }));
        // The spy starts after the load, so the single change it counts is the one made by the
        // toggle.
        QSignalSpy changed(&state, &SupportPageState::advancedEnabledChanged);
        state.toggleAdvancedSettings();
        QVERIFY(settle([&] { return changed.count() == 1; }));
        QCOMPARE(state.advancedEnabled(), !enabled);
        // The two settings are stored together, so a toggle must write the other one back as it
        // was: {false, true} becomes {true, true}, not {true, false}.
        QCOMPARE(advanced(), (ql::session::AdvancedSettings {!enabled, fastPolling}));
    }

    void logBundle_nobodySignedIn()
    {
        // The day files and one file of another kind beside them.
        ql::Log::i(u"Test"_s, u"before the bundle"_s);
        const QDir support(m_world->supportFolder());
        // A second day file proves that the bundle takes in earlier days and not just the current
        // one.
        QFile older(support.filePath(u"2020-01-01.log"_s));
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("old day\n");
        older.close();
        // This file lies in the same folder but must stay out of the archive; the exact comparison
        // of names below would show it.
        QFile other(support.filePath(u"notes.txt"_s));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir(documents).removeRecursively(); // a fresh account has none: it is made

        // The file keeps growing over the whole program, so a length taken now separates the lines
        // of this test from older ones.
        const qsizetype mark = m_world->dayFileText().size();
        SupportPageState state(container());
        QSignalSpy zipped(&state, &SupportPageState::logFilesZipped);
        state.shareLogFiles();
        QVERIFY(settle([&] { return zipped.count() == 1; }));
        QVERIFY(!state.zipping());
        // The signal carries the folder, not the path of the archive, and the page later opens
        // that folder.
        QCOMPARE(zipped.at(0).at(0).toString(), documents);

        // The date comes from the run's clock, not from the system's, and no name stands before it
        // because nobody is signed in.
        const QString name = u"QuilloraneApp_logs_"_s + m_world->run->clock.now().date().toString(u"yyyy-MM-dd"_s) + u".zip"_s;
        QStringList dayFiles = support.entryList({u"*.log"_s}, QDir::Files);
        dayFiles.sort();
        QCOMPARE(zipEntryNames(QDir(documents).filePath(name)), dayFiles);
        QVERIFY(dayFiles.size() >= 2);
        QVERIFY(m_world->dayFileTextSince(mark).contains(u"INFO [Diagnostics]  No active account.\n"_s));
        QVERIFY(!storedVerbose());
        QVERIFY(!filterVerbose());

        state.openFolder(documents);
        QCOMPARE(m_launcher.launched, QList<QUrl> {QUrl(u"file://"_s + documents)});
        QVERIFY(m_launcher.launched.first().toString().startsWith(u"file:///"_s));
        QVERIFY(!m_launcher.launched.first().toString().startsWith(u"file:////"_s));
    }

    // The device id is read when the bundle is made: one the registration stored after the session
    // took its copy of the account is the one written.
    void logBundle_signedInMember_data()
    {
        QTest::addColumn<QString>("registeredLater");
        QTest::newRow("registered before") << QString();
        QTest::newRow("registered after the session's copy") << u"device-9"_s;
    }
    void logBundle_signedInMember()
    {
        QFETCH(QString, registeredLater);
        // The last name holds a backslash and a colon, characters that cannot stand in file names
        // on every system.
        m_world->signIn(u"acc-1"_s, u"Jo"_s, u"O\\Ne:il"_s);
        // The id is written through the cache alone, past the session, whose copy of the account
        // therefore still says "device-7". A bundle that trusted the copy would log the wrong id.
        if (!registeredLater.isEmpty())
            ql::test::run(container()->read(ql::rest::qlInterceptorCacheProvider)->setDeviceId(registeredLater));
        const qsizetype mark = m_world->dayFileText().size();
        setVerbose(true);
        SupportPageState state(container());
        QSignalSpy zipped(&state, &SupportPageState::logFilesZipped);
        state.shareLogFiles();
        QVERIFY(settle([&] { return zipped.count() == 1; }));

        const QString written = m_world->dayFileTextSince(mark);
        const QString deviceId = registeredLater.isEmpty() ? u"device-7"_s : registeredLater;
        const QStringList expected {u"account.id:acc-1"_s, u"account.deviceId:"_s + deviceId,
                                    u"account.contactId:contact-acc-1"_s, u"account.organizationId:7"_s,
                                    u"account.organizationName:"_s};
        qsizetype at = 0;
        for (const QString& line : expected) {
            // Each search begins where the previous line was found, so the lines must also come in
            // this order. A miss gives -1 and ends the test before that value is used as a start.
            at = written.indexOf(u"INFO [Diagnostics]  "_s + line, at);
            QVERIFY2(at >= 0, qPrintable(line));
        }
        // The member had turned verbose logging on, and making the bundle must leave it on.
        QVERIFY(storedVerbose());
        // The two special characters are dropped rather than replaced, so the last name appears as
        // "ONeil", and an underscore parts it from the first name and the date.
        const QString name =
            u"QuilloraneApp_logs_Jo_ONeil_"_s + m_world->run->clock.now().date().toString(u"yyyy-MM-dd"_s) + u".zip"_s;
        QVERIFY2(QFile::exists(QDir(zipped.at(0).at(0).toString()).filePath(name)), qPrintable(name));
        // Signs the member out again, since the world outlives this test and later ones would
        // otherwise find an active account.
        ql::test::run(m_world->session->signout(m_world->session->getAccountById(u"acc-1"_s)));
    }

    void logBundle_failureIsLoggedWithoutDialog()
    {
        // The documents folder cannot be made: a file stands in its way.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir(documents).removeRecursively();
        QFile blocker(documents);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const qsizetype mark = m_world->dayFileText().size();
        SupportPageState state(container());
        QSignalSpy zipped(&state, &SupportPageState::logFilesZipped);
        state.shareLogFiles();
        // A failure sends no signal, so its end can be seen only by zipping() going back to false.
        // This needs zipping() to be true by the time shareLogFiles() returns.
        QVERIFY(settle([&] { return !state.zipping(); }));
        QCOMPARE(zipped.count(), 0);
        QVERIFY(m_world->dayFileTextSince(mark).contains(u"ERROR [Failed to zip log files]"_s));
        // The blocking file is removed so that later bundles can make the folder again.
        QFile::remove(documents);
    }

    void connectionTest_restoresMembersFlag_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("off stays off") << false;
        QTest::newRow("on stays on") << true;
    }
    void connectionTest_restoresMembersFlag()
    {
        QFETCH(bool, verbose);
        setVerbose(verbose);
        SupportPageState state(container());
        state.beginConnectionTest();
        // The connection test turns on both halves whatever the member chose. In the second row
        // they are on already, so there the wait ends at once.
        QVERIFY(settle([&] { return storedVerbose() && filterVerbose(); }));
        state.endConnectionTest();
        // What comes back is the member's own choice, not simply "off": the row that began with
        // verbose logging on must end with it on.
        QVERIFY(settle([&] { return storedVerbose() == verbose; }));
        QCOMPARE(filterVerbose(), verbose);
    }

    void connectionTest_againstTheFakeServer()
    {
        // Drops what earlier tests left with the server, so the paths collected below belong to
        // this run alone.
        m_world->server.clear();
        const qsizetype mark = m_world->dayFileText().size();
        auto state = runDiagnostics();
        QCOMPARE(state->internet(), QVariant(true));
        QCOMPARE(state->api(), QVariant(true));
        QCOMPARE(state->connectionType(), u"wifi"_s);
        QStringList paths;
        for (const auto& request : m_world->server.requests())
            paths << request.path;
        // Two separate requests stand behind the two results: the lookup of an organisation code
        // for the API and the probe address for the internet.
        QVERIFY(paths.contains(u"/api/v2/orgcode/Quillorane"_s));
        QVERIFY(paths.contains(u"/connection-probe"_s));
        const QString written = m_world->dayFileTextSince(mark);
        QVERIFY(written.contains(u"INFO [Diagnostics]  CheckConnectivity: [wifi]"_s));
        QVERIFY(written.contains(u"/connection-probe returned 200 OK"_s));
    }

    void connectionTest_failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("unknown organisation code")
            << 404 << u"getCompanyInfoByCode returned error Status:404,  Message:{\"message\":\"no such code\"}"_s;
        QTest::newRow("empty organisation id") << 200 << QString();
    }
    void connectionTest_failures()
    {
        QFETCH(int, status);
        QFETCH(QString, errorLine);
        // The second body is a well-formed answer with status 200 but an empty organisation id. It
        // has to count as a failure, so the status alone does not decide the result.
        const QByteArray body = status == 200 ? R"({"region":"US","organizationId":"","organizationCode":"Quillorane",
            "isEnabled":true,"companyBaseColor":null,"companyLogoPath":null})"_ba
                                              : R"({"message":"no such code"})"_ba;
        m_world->server.on("GET", "/api/v2/orgcode/Quillorane", ql::test::Reply::json(status, body));
        const qsizetype mark = m_world->dayFileText().size();
        auto state = runDiagnostics();
        QCOMPARE(state->api(), QVariant(false));
        // The internet probe still gets its answer; one failed probe must not pull the other down.
        QCOMPARE(state->internet(), QVariant(true));
        // The row with the empty id expects no particular error line, so nothing is looked up in
        // the log for it.
        if (!errorLine.isEmpty())
            QVERIFY2(m_world->dayFileTextSince(mark).contains(errorLine), qPrintable(m_world->dayFileTextSince(mark)));
        QString error;
        // Puts the sample answers back in place of the one set above, because the server is shared
        // with the tests that follow.
        QVERIFY(ql::test::addSampleRoutes(m_world->server, &error));
    }

    void connectionTest_offline()
    {
        // The server ends every connection without an answer, and the system has no network.
        m_world->server.on("GET", "/api/v2/orgcode/Quillorane", ql::test::Action::close());
        m_world->server.on("GET", "/connection-probe", ql::test::Action::close());
        // The connection type is read from this fake, apart from the two probes, so it has to be
        // switched off as well for the state to report "none".
        m_world->run->connectivity->connected = false;
        const qsizetype mark = m_world->dayFileText().size();
        auto state = runDiagnostics();
        // Network and routes are put back before the results are checked: a failed comparison
        // returns from the test at once and would leave the later tests offline.
        m_world->run->connectivity->connected = true;
        QString error;
        QVERIFY(ql::test::addSampleRoutes(m_world->server, &error));
        QCOMPARE(state->internet(), QVariant(false));
        QCOMPARE(state->api(), QVariant(false));
        QCOMPARE(state->connectionType(), u"none"_s);
        const QString written = m_world->dayFileTextSince(mark);
        QVERIFY(written.contains(u"CheckConnectivity: [none]"_s));
        QVERIFY(written.contains(u"/connection-probe returned an error"_s));
        QVERIFY(written.contains(u"ERROR [Diagnostics]"_s));
        QVERIFY(written.contains(u"getCompanyInfoByCode returned error"_s));
    }

    void connectionTest_untrustedCertificateIsRefusedAfterWarning()
    {
        SelfSignedServer tls;
        QString error;
        QVERIFY2(tls.start(&error), qPrintable(error));
        // Starts from the hosts that point at the fake server and moves only the probe address to
        // the TLS server, so just that probe meets the certificate.
        QByteArray hostsJson =
            ql::test::ScopedHostsFile::json(ql::test::HostsOrigins::of(m_world->server.origin(), m_world->server.origin()));
        ql::json::Json hostsTree = ql::json::parse(hostsJson);
        hostsTree["connectionProbe"] = QStringLiteral("https://127.0.0.1:%1/").arg(tls.serverPort()).toStdString();
        // The changed hosts apply for the lifetime of this object, so it has to be made before the
        // diagnostics run and to outlast them.
        ql::test::ScopedHostsFile hosts(ql::json::dump(hostsTree));
        const qsizetype mark = m_world->dayFileText().size();
        auto state = runDiagnostics();
        QCOMPARE(state->internet(), QVariant(false));
        const QString written = m_world->dayFileTextSince(mark);
        // The log writes the fingerprint as upper-case hex pairs parted by colons: 20 bytes give
        // 40 digits and 19 colons, 59 characters in all.
        const QString sha1 = QString::fromLatin1(tls.certificate.digest(QCryptographicHash::Sha1).toHex(':').toUpper());
        QVERIFY2(written.contains(u"WARN [badCertificateCallback]"_s), qPrintable(written));
        QVERIFY(written.contains(u"SHA-1: "_s + sha1));
        QVERIFY(written.contains(u"Subject: "_s + tls.certificate.subjectDisplayName()));
        // The expiry is compared in UTC, so the result does not depend on the time zone of the
        // machine.
        QVERIFY(written.contains(u"Valid until: "_s + tls.certificate.expiryDate().toUTC().toString(Qt::ISODate)));
        QVERIFY(written.contains(u"returned an error"_s));
    }

    void developerTools_buttonsInOrder()
    {
        // run() takes a position in this list, so a label moved here without its action would
        // start the wrong one. The other tests look the position up by label, for which the texts
        // must match exactly.
        QCOMPARE(
            DeveloperTools::buttons(),
            (QStringList {u"Copy FCM token"_s, u"Copy APNS token"_s, u"Unsubscribe push"_s, u"Copy support directory location"_s,
                          u"Force crash"_s, u"Send analytics event"_s, u"Get device location"_s, u"Enable Verbose Logging"_s,
                          u"Write log entry levels"_s, u"Test toast message"_s, u"Test error toast message"_s,
                          u"Update Permissions"_s, u"Change Language"_s}));
    }

    void developerTools_writeLogEntryLevels_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("verbose off") << false
                                     << QStringList {u"INFO [Debug]  Test info log entry"_s,
                                                     u"WARN [Debug]  Test warn log entry"_s,
                                                     u"ERROR [Debug]  Test error log entry"_s,
                                                     u"FATAL [Debug]  Test fatal log entry"_s}
                                     << QStringList {u"TRACE [Debug]"_s, u"DEBUG [Debug]"_s};
        // Turning verbose on adds Trace and Debug but takes Fatal away, so neither row expects all
        // six levels.
        QTest::newRow("verbose on") << true
                                    << QStringList {u"TRACE [Debug]  Test trace log entry"_s,
                                                    u"DEBUG [Debug]  Test debug log entry"_s,
                                                    u"INFO [Debug]  Test info log entry"_s,
                                                    u"WARN [Debug]  Test warn log entry"_s,
                                                    u"ERROR [Debug]  Test error log entry"_s}
                                    << QStringList {u"FATAL [Debug]"_s};
    }
    void developerTools_writeLogEntryLevels()
    {
        QFETCH(bool, verbose);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        setVerbose(verbose);
        const qsizetype mark = m_world->dayFileText().size();
        DeveloperTools tools(container());
        tools.run(int(DeveloperTools::buttons().indexOf(u"Write log entry levels"_s)));
        // The file is read without waiting: the entries have to be in it by the time run()
        // returns.
        const QString written = m_world->dayFileTextSince(mark);
        for (const QString& line : present)
            QVERIFY2(written.contains(line), qPrintable(line));
        for (const QString& line : absent)
            QVERIFY2(!written.contains(line), qPrintable(line));
    }

    void developerTools_tokensAndFolders_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("clipboard"); // "<unchanged>" when it must keep its text
        QTest::newRow("FCM token") << u"Copy FCM token"_s << u"Copied FCM token to clipboard"_s << u"fake-push-token"_s;
        QTest::newRow("no APNS token") << u"Copy APNS token"_s << u"No APNS token"_s << u"<unchanged>"_s;
        // "<support>" stands for the support folder of the world, which the test fills in because
        // its path differs from run to run.
        QTest::newRow("support folder") << u"Copy support directory location"_s << u"Copied directory to clipboard"_s
                                        << u"<support>"_s;
        QTest::newRow("toast") << u"Test toast message"_s << u"Test toast message"_s << u"<unchanged>"_s;
        QTest::newRow("error toast") << u"Test error toast message"_s << u"Test error toast message"_s << u"<unchanged>"_s;
    }
    void developerTools_tokensAndFolders()
    {
        QFETCH(QString, button);
        QFETCH(QString, toast);
        QFETCH(QString, clipboard);
        // A known text beforehand makes it visible whether a button that should leave the
        // clipboard alone really did.
        QGuiApplication::clipboard()->setText(u"before"_s);
        QStringList toasts;
        const auto connection = connect(&ql::ui::Toast::instance(), &ql::ui::Toast::showRequested,
                                        [&](const QString& text, const QColor&) { toasts << text; });
        const qsizetype mark = m_world->dayFileText().size();
        DeveloperTools tools(container());
        tools.run(int(DeveloperTools::buttons().indexOf(button)));
        QVERIFY(settle([&] { return !toasts.isEmpty(); }));
        // The lambda holds a reference to the local list, and the toast object outlives this
        // function, so the connection must not stay.
        disconnect(connection);
        QCOMPARE(toasts, QStringList {toast});
        const QString expected = clipboard == u"<unchanged>"_s ? u"before"_s
                                 : clipboard == u"<support>"_s ? m_world->supportFolder()
                                                               : clipboard;
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // Checked for every row: the push token may reach the clipboard but not the log file.
        QVERIFY(!m_world->dayFileTextSince(mark).contains(u"fake-push-token"_s));
    }

    void developerTools_forceCrashReportsAndCarriesOn()
    {
        const qsizetype mark = m_world->dayFileText().size();
        DeveloperTools tools(container());
        tools.run(int(DeveloperTools::buttons().indexOf(u"Force crash"_s)));
        // Getting to this line is half of the test: the button must report the crash and return,
        // not end the process.
        QVERIFY(m_world->dayFileTextSince(mark).contains(u"Force crash"_s));
    }

    void developerTools_unsubscribePush()
    {
        // Both entries are written first, so that finding them gone afterwards proves their
        // removal and not merely that they never existed.
        ql::test::run(m_world->run->secureStore->write(u"pushConfiguration"_s, u"{}"_s));
        ql::test::run(m_world->run->secureStore->write(u"deviceToken"_s, u"t"_s));
        const int deletions = m_world->run->push->deletions();
        DeveloperTools tools(container());
        tools.run(int(DeveloperTools::buttons().indexOf(u"Unsubscribe push"_s)));
        // The push fake lives as long as the world, so its count is compared with the one taken
        // before the button was pressed.
        QVERIFY(settle([&] { return m_world->run->push->deletions() == deletions + 1; }));
        QCOMPARE(ql::test::run(m_world->run->secureStore->read(u"pushConfiguration"_s)), std::nullopt);
        QCOMPARE(ql::test::run(m_world->run->secureStore->read(u"deviceToken"_s)), std::nullopt);
    }

    void developerTools_changeLanguagePushesLanguagePage()
    {
        auto router = container()->read(ql::router::appRouterProvider);
        // Going to a page first gives the router a known stack of one entry.
        ql::test::run(router->go(u"/support"_s));
        DeveloperTools tools(container());
        tools.run(int(DeveloperTools::buttons().indexOf(u"Change Language"_s)));
        QVERIFY(settle([&] { return router->location() == u"/language"_s; }));
        // Depth 2 tells a push from a replacement: the support page is still underneath, so going
        // back returns to it.
        QCOMPARE(router->depth(), 2);
    }

    void fastPolling_storesThenRestartsThePoller_data()
    {
        QTest::addColumn<bool>("fast");
        QTest::addColumn<qint64>("intervalMs");
        QTest::newRow("on: 5 s") << true << qint64(5000);
        QTest::newRow("off: 10 min") << false << qint64(600000);
    }
    void fastPolling_storesThenRestartsThePoller()
    {
        QFETCH(bool, fast);
        QFETCH(qint64, intervalMs);
        // The stored choice starts as the opposite, so both rows make a real change.
        ql::test::run(m_world->session->setAdvancedSettings({true, !fast}));
        // The poller's timer waits on the run's clock: it must not run by itself here.
        m_world->run->clock.setAutoAdvance(false);
        auto restoreClock = qScopeGuard([&] { m_world->run->clock.setAutoAdvance(true); });
        auto poller = container()->read(ql::alerts::messagePollingProvider);
        // Guards run in reverse order, also when a check returns early: the poller stops first and
        // only then does the clock advance by itself again. The other way round, the poller's
        // timer could run on without real waits.
        auto stopPoller = qScopeGuard([&] { poller->stopPolling(); });
        // One hour is neither of the two expected intervals, so the value seen later can only come
        // from the restart.
        poller->startPolling(std::chrono::hours(1));
        ql::support::AdvancedSettingsState state(container());
        QVERIFY(settle([&] { return state.enabled(); }));
        state.setFastPolling(fast);
        QCOMPARE(state.fastPolling(), fast);
        // The restart follows the storing of the choice, which takes its time, while the state
        // shows the new choice at once.
        QVERIFY(settle([&] { return poller->interval() == std::chrono::milliseconds(intervalMs); }));
        QVERIFY(poller->isPolling());
        QCOMPARE(advanced(), (ql::session::AdvancedSettings {true, fast}));

        // Hiding the advanced settings keeps the poller's fast interval at its next start.
        SupportPageState page(container());
        page.toggleAdvancedSettings();
        QVERIFY(settle([&] { return !advanced().enabled; }));
        poller->stopPolling();
        // Started without an argument, the poller takes its interval from the stored settings.
        // With the settings hidden but fast polling still on, it must again be 5000 ms and not
        // fall back to 600000.
        poller->startPolling();
        QCOMPARE(poller->interval(), std::optional(std::chrono::milliseconds(intervalMs)));
    }

    void developerTools_deviceLocation_data()
    {
        QTest::addColumn<bool>("highFails");
        QTest::addColumn<bool>("withLast");
        QTest::addColumn<QString>("toast");
        QTest::newRow("position and last")
            << false << true
            << u"LocationServiceEnabled: true, Permissions: whileInUse, Got location Latitude: 51.5, Longitude: -0.12, "
               u"Got last location Latitude: 48.85, Longitude: 2.35"_s;
        QTest::newRow("no last position")
            << true << false
            << u"LocationServiceEnabled: true, Permissions: whileInUse, Got location Latitude: 51.5, Longitude: -0.12, "
               u"Failed to get last location"_s;
    }
    void developerTools_deviceLocation()
    {
        QFETCH(bool, highFails);
        QFETCH(bool, withLast);
        QFETCH(QString, toast);
        auto& geolocation = *m_world->geolocation;
        geolocation.setPosition(51.5, -0.12);
        // Both rows expect the same current position, so a request for high accuracy that times
        // out must be followed by another that succeeds.
        geolocation.highAccuracyTimesOut = highFails;
        // No last known position is an ordinary case: the toast says so in its second part, and
        // the first part still stands.
        geolocation.lastKnown = withLast ? std::optional(ql::platform::GeoPosition {48.85, 2.35, {}}) : std::nullopt;
        QStringList toasts;
        const auto connection = connect(&ql::ui::Toast::instance(), &ql::ui::Toast::showRequested,
                                        [&](const QString& text, const QColor&) { toasts << text; });
        DeveloperTools tools(container());
        tools.run(int(DeveloperTools::buttons().indexOf(u"Get device location"_s)));
        QVERIFY(settle([&] { return !toasts.isEmpty(); }));
        disconnect(connection);
        QCOMPARE(toasts, QStringList {toast});
    }

    void demoRows_openTheInboxsFirstAlert_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("call");
        // The fixed 0.43215 gives the id 4321: four digits are kept and the rest is cut off, not
        // rounded. The space at the end keeps a longer id such as 43215 from matching.
        QTest::newRow("notification") << u"notification"_s << u"notify 4321 "_s;
        // The flags print as 1 and 0, first the high priority and then the imminent threat. The
        // last word is the window's state at the moment of the opening.
        QTest::newRow("priority") << u"priority"_s << u"open msg-demo-1 1 0 window hidden"_s;
        QTest::newRow("imminent threat") << u"ittl"_s << u"open msg-demo-1 0 1 window hidden"_s;
    }
    void demoRows_openTheInboxsFirstAlert()
    {
        QFETCH(QString, row);
        QFETCH(QString, call);
        ql::test::run(m_world->session->setAdvancedSettings({true, false}));
        m_world->demo->calls.clear();
        // The window starts visible, so "hidden" in the recorded call can only be the work of the
        // demonstration.
        m_world->window->visible = true;
        m_world->run->clock.clearSleeps();
        ql::support::AdvancedSettingsState state(container());
        QCOMPARE(state.demoState(), u"loading"_s);
        QVERIFY(settle([&] { return state.demoState() == u"ready"_s; }));
        if (row == u"notification"_s) {
            FixedRandom random(0.43215);
            // Called directly because the random source is passed as an argument; the other two
            // rows go through the state object.
            ql::test::run(ql::support::demoNotification(
                container(), ql::test::run(container()->future(ql::support::getDemoMessageProvider)).value(), &random));
        } else {
            // The methods are called by name, so they have to stay known to the meta-object
            // system. A renamed one would only make this call return false, and the wait below
            // would then run out.
            QMetaObject::invokeMethod(&state, row == u"priority"_s ? "demoPriority" : "demoIttl");
        }
        QVERIFY(settle([&] { return !m_world->demo->calls.isEmpty(); }));
        // Only the beginning is compared, because the title and body of the sample alert follow
        // the notification's id.
        QVERIFY2(m_world->demo->calls.first().startsWith(call), qPrintable(m_world->demo->calls.first()));
        if (row != u"notification"_s) {
            QCOMPARE(m_world->window->calls.last(), u"hide"_s);
            // One wait of three seconds lies between hiding the window and opening the alert. It
            // is taken on the run's clock, so the test does not really wait.
            QCOMPARE(m_world->run->clock.sleeps(), std::vector<std::chrono::milliseconds> {std::chrono::seconds(3)});
        }
    }

    void demoRows_absentWithoutAlerts()
    {
        // An empty inbox is a valid answer, and the state has to settle on "none" instead of
        // staying at "loading".
        m_world->server.on("GET", "/api/v2/notifications/messages", ql::test::Reply::json(200, "[]"));
        ql::support::AdvancedSettingsState state(container());
        QVERIFY(settle([&] { return state.demoState() == u"none"_s; }));
        QString error;
        QVERIFY(ql::test::addSampleRoutes(m_world->server, &error));
    }
};

#include "tst_support.moc"

} // namespace QL_FILE_SCOPE

// A GUI application object is needed here because the tests use the clipboard.
QTEST_MAIN(QL_FILE_SCOPE::TestSupport)
