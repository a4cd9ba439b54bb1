// One attempt of the start-up steps against overridden services; the log lines it writes.
#undef QT_NO_CAST_FROM_ASCII

#include "core/http_client/session_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "core/services/local_notification_service.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"
#include "kit/temp_home.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/http/ql_http_client.h"
#include "startup/app_startup.h"
#include "startup/error_handlers.h"
#include "startup/startup_steps.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

namespace QL_FILE_SCOPE {

using ql::rest::QLEnvironment;

namespace {

int g_sessionBuilds = 0;
int g_pushBuilds = 0;

QCoro::Task<std::shared_ptr<ql::session::SessionManager>> failingSession(ql::Ref)
{
    ++g_sessionBuilds;
    throw ql::Exception("The keyring is locked");
    co_return {};
}

QCoro::Task<std::shared_ptr<ql::LocalNotificationService>> failingNotifications(ql::Ref)
{
    throw ql::Exception("no notification server");
    co_return {};
}

QCoro::Task<std::shared_ptr<ql::FirebaseMessagingService>> countedPush(ql::Ref ref)
{
    ++g_pushBuilds;
    co_return std::make_shared<ql::FirebaseMessagingService>(QStringList {}, ref);
}

// Whether Qt's TLS plug-in (and with it the TLS library) is in the process.
bool tlsLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libqopensslbackend");
}

QCoro::Task<void> failLater(QString text)
{
    throw ql::Exception(text.toStdString());
    co_return;
}

} // namespace

class TestStartupSteps : public QObject {
    Q_OBJECT

    // A fresh home: the first start is detected from the stored preferences.
    ql::test::TempHome m_home;
    ql::test::FakeClock m_clock;
    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

    std::unique_ptr<ql::ProviderContainer> container(bool notificationsFail)
    {
        std::vector<ql::Override> overrides {
            ql::session::sessionManagerProvider.overrideWith(&failingSession),
            ql::firebaseMessagingServiceProvider.overrideWith(&countedPush),
        };
        if (notificationsFail)
            overrides.push_back(ql::localNotificationsServiceProvider.overrideWith(&failingNotifications));
        auto config = std::make_shared<ql::app::StartupConfig>();
        config->attempt = [](ql::Ref ref) { return ql::app::startupAttempt(std::move(ref)); };
        m_clock.setAutoAdvance(true);
        config->clock = m_clock;
        overrides.push_back(ql::app::startupConfigProvider.overrideWithValue(config));
        auto made = std::make_unique<ql::ProviderContainer>(std::move(overrides));
        config->discard = [c = made.get()] { c->invalidate(ql::session::sessionManagerProvider); };
        return made;
    }

private slots:
    void initTestCase()
    {
        // The test's sink is the logging facade's first initialisation, which the steps keep.
        ql::QLLogger::initialize({m_sink});
    }

    void init()
    {
        m_sink->clear();
        g_sessionBuilds = 0;
        g_pushBuilds = 0;
    }

    void environmentNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("environment");
        QTest::newRow("dev3") << "Environment.dev3" << int(QLEnvironment::dev3);
        QTest::newRow("qa1") << "Environment.qa1" << int(QLEnvironment::qa1);
        QTest::newRow("stage") << "Environment.stage" << int(QLEnvironment::stage);
        QTest::newRow("prod") << "Environment.prod" << int(QLEnvironment::prod);
        QTest::newRow("unknown name") << "Environment.qa2" << int(QLEnvironment::qa1);
        QTest::newRow("other prefix") << "QLEnvironment.prod" << int(QLEnvironment::qa1);
        QTest::newRow("empty") << "" << int(QLEnvironment::qa1);
    }
    void environmentNames()
    {
        QFETCH(QString, text);
        QFETCH(int, environment);
        QCOMPARE(int(ql::app::environmentFromText(text)), environment);
    }

    // Every attempt reaches the session, which fails: 8 warnings, the session built anew each time,
    // the start recorded as the first install once; the version line arrives.
    void failedSessionIsLoggedAndRebuiltByEveryAttempt()
    {
        QVERIFY(ql::Preferences::shared().getString("keyBackgroundDatabaseOperationsStateJson") == std::nullopt);
        auto c = container(false);
        QVERIFY(c->read(ql::app::appStartupProvider).isLoading() || c->read(ql::app::appStartupProvider).hasError());
        QVERIFY(ql::test::spinUntil([&] { return c->read(ql::app::appStartupProvider).hasError(); }));
        QCOMPARE(m_sink->count("Error initializing session manager: "), 8);
        QVERIFY(m_sink->contains("[Startup]  Error initializing session manager: The keyring is locked"));
        QCOMPARE(g_sessionBuilds, 8);
        QCOMPARE(m_sink->count("[AppStartup]  First install"), 1);
        QVERIFY(ql::test::spinUntil([&] { return m_sink->contains("[Startup]  Version:"); }));
        QVERIFY(m_sink->contains("Version:" QL_APP_VERSION "." QL_BUILD_NUMBER "; " QL_PACKAGE_NAME ";"));
        QVERIFY(!m_sink->contains("isLoggedIn="));
        // Push was prepared by every attempt, through the ready notification service.
        QCOMPARE(g_pushBuilds, 1);

        // The bundled root certificate is trusted from the first connection on: the attempts have not loaded
        // the TLS library, the member API's client (the first network access made) does.
        QVERIFY2(!tlsLoaded(), "the TLS library was loaded by the start");
        const ql::rest::QLHttpClient client;
        QVERIFY(tlsLoaded());
        const auto certificates = QSslConfiguration::defaultConfiguration().caCertificates();
        const bool trusted = std::any_of(certificates.begin(), certificates.end(), [](const QSslCertificate& c) {
            return c.subjectInfo(QSslCertificate::CommonName).contains("ISRG Root X1");
        });
        QVERIFY(trusted);
    }

    // A failed notification service is reported and the attempt goes on; push is not prepared.
    void failedNotificationsLeavePushAlone()
    {
        auto c = container(true);
        QVERIFY(ql::test::spinUntil([&] { return c->read(ql::app::appStartupProvider).hasError(); }));
        QCOMPARE(g_sessionBuilds, 8);
        QCOMPARE(g_pushBuilds, 0);
        QVERIFY(!m_sink->contains("First install"));
    }

    // Uncaught asynchronous failures are logged; only once the shell exists are they handed on.
    void platformErrorsAreLoggedAndForwardedOnceTheShellExists()
    {
        QQmlEngine engine;
        ql::app::registerErrorHandlers(engine);
        ql::app::setPlatformErrorForwarder({});
        ql::spawn(failLater("before the shell"));
        QVERIFY(m_sink->contains("ERROR [UnderlyingPlatformError]  before the shell"));

        QStringList forwarded;
        ql::app::setPlatformErrorForwarder(
            [&](std::exception_ptr failure) { forwarded << QString::fromStdString(ql::describe(failure)); });
        ql::spawn(failLater("after the shell"));
        QVERIFY(m_sink->contains("ERROR [UnderlyingPlatformError]  after the shell"));
        QCOMPARE(forwarded, QStringList {"after the shell"});
        ql::app::setPlatformErrorForwarder({});
    }

    // A page that fails to build is reported by the engine and logged as an uncaught exception.
    void engineWarningsAreUncaughtExceptions()
    {
        QQmlEngine engine;
        ql::app::registerErrorHandlers(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { property int n: undefinedName.value }", QUrl("qrc:/Broken.qml"));
        std::unique_ptr<QObject> made(component.create());
        QVERIFY(m_sink->contains("ERROR [UncaughtException]  qrc:/Broken.qml:2"));
    }
};

#include "tst_startup_steps.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestStartupSteps)
