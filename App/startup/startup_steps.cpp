/*
 * Runs the app's start-up steps one after another, with `startupAttempt` as the driver and the
 * other functions as its steps. The steps share state through the provider container behind `Ref`,
 * the process-wide logger and the current environment text, so their order matters: the loggers
 * come before the first `Log` line, and the session before the environment that is read from it.
 * Failures in notifications, logger set-up and the certificate are reported and passed over, while
 * a failed session is thrown on and ends the attempt. An attempt can be repeated: the start time
 * and the loggers are kept, and the session provider is built again.
 */
#include "startup/startup_steps.h"

#include "core/app_flavor.h"
#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_services.h"
#include "core/providers/app_providers.h"
#include "core/services/firebase_messaging_service.h"
#include "core/services/local_notification_service.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/net/first_connection.h"
#include "kernel/providers/provider_container.h"
#include "platform/preferences/preferences.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/console_lines.h"
#include "ql_logging/log.h"
#include "ql_logging/log_environment.h"
#include "ql_logging/ql_crashlytics.h"
#include "ql_logging/ql_logger.h"
#include "ql_logging/ql_pretty_printer.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "utils/background_parameters.h"

#include <QDebug>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdio>

namespace ql::app {

using namespace Qt::StringLiterals;

namespace {

/// A console line: in the program it goes to the day log (see `routeConsoleToDayLog`).
void console(const QString& line)
{
    // Without `noquote` Qt would print the string in quotation marks with its special characters
    // escaped.
    qInfo().noquote() << line;
}

QString failureText(std::exception_ptr failure)
{
    return QString::fromStdString(describe(failure));
}

// A failure here goes to the console and not to `Log`, because on a first attempt the loggers are
// set up only in the next step.
QCoro::Task<void> prepareNotifications(Ref ref)
{
    // Push needs the ready local-notification service: after its failure push is not awaited here.
    try {
        co_await ref.future(localNotificationsServiceProvider);
        co_await ref.future(firebaseMessagingServiceProvider);
    } catch (...) {
        console(failureText(std::current_exception()));
    }
}

void initializeLoggers(Ref& ref)
{
    // A start-up attempt after a failed one (Retry) keeps the loggers the first one set up.
    if (QLLogger::isInitialized()) {
        // `flushConsoleLines` is called on every way out of this function: loggers kept, newly set
        // up, or failed.
        flushConsoleLines();
        return;
    }
    try {
        const Clock& clock = *ref.read(clockProvider);
        QLLogger::Sinks sinks;
        sinks.push_back(Log::getLocalLogger(*ref.read(desktopLogServiceProvider), ref.read(desktopLogFilterProvider), clock));
        // Crash reports are used on this platform.
        sinks.push_back(std::make_shared<QLCrashlytics>(ref.read(dayFileCrashReportServiceProvider), clock));
        QLLogger::initialize(std::move(sinks));
    } catch (...) {
        // No day log will hold it: said on the terminal.
        const QString line = u"problem initalizing loggers: "_s + failureText(std::current_exception());
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        // Start-up goes on without any sink; the exception does not leave this function.
        QLLogger::initialize({});
    }
    flushConsoleLines();
}

// Spawned and not awaited, so it may still run after the attempt has moved on; `ref` is therefore
// taken by value. Version 2.3 with build 45 is logged as "Version:2.3.45", followed by the package
// name.
QCoro::Task<void> logVersion(Ref ref)
{
    const PackageInfo info = co_await ref.future(packageInfoProvider);
    Log::i(u"Startup"_s, u"Version:"_s + info.version + u"."_s + info.buildNumber + u"; "_s + info.packageName + u";"_s);
}

QCoro::Task<std::shared_ptr<session::SessionManager>> loadSession(Ref ref)
{
    // Holds the exception beyond the catch block, so that the same one can be rethrown after the
    // log line and the invalidation.
    std::exception_ptr failure;
    try {
        co_return co_await ref.future(session::sessionManagerProvider);
    } catch (...) {
        failure = std::current_exception();
    }
    Log::w(u"Startup"_s, u"Error initializing session manager: "_s + failureText(failure));
    // The next attempt builds the session anew.
    ref.invalidate(session::sessionManagerProvider);
    // The caller has no catch, so the attempt ends here and neither the session's settings nor the
    // REST environment are applied.
    std::rethrow_exception(failure);
}

} // namespace

QDateTime appStartupTime()
{
    // A function-local static is set once, by the first caller. A later attempt therefore logs and
    // records the time of the first one.
    static const QDateTime time = QDateTime::currentDateTime();
    return time;
}

QByteArray isrgRootX1Pem()
{
    QFile file(u":/config/isrg_root_x1.pem"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception("The bundled root certificate cannot be read");
    return file.readAll();
}

void tryAddIsrgRootX1RootCert()
{
    try {
        // `fromData` does not throw on text it cannot parse but returns an empty list, hence the
        // check that follows.
        const auto certificates = QSslCertificate::fromData(isrgRootX1Pem(), QSsl::Pem);
        if (certificates.isEmpty())
            throw Exception("The bundled root certificate holds no certificate");
        // `defaultConfiguration` returns a copy, so the change takes effect only when it is set
        // back. Connections made before that keep the old certificates, which is why this runs as
        // the first-connection step.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
    } catch (...) {
        Log::w(u"Startup"_s, u"Failed to load lets-encrypt-r3 certificate: "_s + failureText(std::current_exception()));
    }
}

rest::QLEnvironment environmentFromText(const QString& text)
{
    const QString prefix = u"Environment."_s;
    // Text without the prefix leaves an empty name, which matches no label: "Environment.prod"
    // gives prod, but a bare "prod" falls through to qa1. The comparison is case-sensitive.
    const QString name = text.startsWith(prefix) ? text.mid(prefix.size()) : QString();
    for (const auto& [value, label] :
         {std::pair {rest::QLEnvironment::dev3, u"dev3"_s}, std::pair {rest::QLEnvironment::qa1, u"qa1"_s},
          std::pair {rest::QLEnvironment::stage, u"stage"_s}, std::pair {rest::QLEnvironment::prod, u"prod"_s}}) {
        if (name == label)
            return value;
    }
    return rest::QLEnvironment::qa1;
}

QCoro::Task<void> setupSession(std::shared_ptr<session::SessionManager> session)
{
    // `startupAttempt` reads this back through `currentEnvironment` for the REST library, so it
    // must be set before that step.
    setCurrentEnvironment(session->getEnv());
    co_await session->setMdmSafetySettings();
}

QCoro::Task<void> saveAppStartupTime(QDateTime startTime)
{
    const bool firstLaunch = recordAppStart(Preferences::shared(), startTime.toMSecsSinceEpoch());
    // Analytics is not initialised yet at start-up: these are dropped, as they always were.
    // Named first: GCC 12 destroys a conditional's temporary inside an awaited call twice.
    const QString launched = firstLaunch ? u"true"_s : u"false"_s;
    const QString event = firstLaunch ? u"first launch"_s : u"app launch (not first)"_s;
    co_await QLAnalytics::setUserProperty(u"FirstLaunch"_s, launched);
    co_await QLAnalytics::logEvent(event);
}

QCoro::Task<void> startupAttempt(Ref ref)
{
    // Read before any other step, so that the time taken by notifications and loggers does not
    // move it.
    const QDateTime startTime = appStartupTime();
    console(u"app startup at "_s + startTime.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s));
    co_await prepareNotifications(ref);
    initializeLoggers(ref);
    // The certificate loads the TLS library: it is added before the first connection, not at start.
    net::setFirstConnectionStep(&tryAddIsrgRootX1RootCert);
    co_await saveAppStartupTime(startTime);
    location::LocationUtils::initialize();
    // The attempt does not wait for the package information.
    spawn(logVersion(ref));
    const auto deviceManagement = ref.read(device_management::deviceManagementProvider);
    // Awaited before the tracker and the session are asked for below, and before
    // `forceDebugLogging` is read from the same object.
    co_await deviceManagement->configureDeviceManagement();
    ref.read(location::locationTrackerProvider);
    const std::shared_ptr<session::SessionManager> session = co_await loadSession(ref);
    ref.read(flavorProvider);
    // Needs both the finished device configuration and a loaded session, so it cannot move further
    // up.
    if (deviceManagement->forceDebugLogging())
        co_await session->setVerboseLoggingEnabled(true);
    co_await setupSession(session);
    // Goes through `environmentFromText`, so a session environment with an unknown name sets the
    // REST library to qa1.
    ref.notifier(rest::qLDovrennaApiConfigProvider)->setEnvironment(environmentFromText(currentEnvironment()));
    Log::d(u"Startup"_s, u"isLoggedIn="_s + (session->isLoggedIn() ? u"true"_s : u"false"_s));
}

} // namespace ql::app
