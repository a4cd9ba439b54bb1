#include "startup/startup_steps.h"

#include "core/device_management/device_management_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/clock.h"
#include "kernel/errors.h"
#include "platform/preferences/preferences.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/log.h"
#include "ql_logging/ql_logger.h"
#include "ql_logging/ql_pretty_printer.h"
#include "utils/background_parameters.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

namespace ql::app {

using namespace Qt::StringLiterals;

const Provider<std::shared_ptr<LogFileService>> desktopLogServiceProvider(
    "desktopLogServiceProvider", [](Ref&) { return std::make_shared<LogFileService>(); });

const Provider<std::shared_ptr<DesktopLogFilter>> desktopLogFilterProvider(
    "desktopLogFilterProvider", [](Ref&) { return std::make_shared<DesktopLogFilter>(); });

QDateTime appStartupTime()
{
    static const QDateTime time = QDateTime::currentDateTime();
    return time;
}

namespace {

void console(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void initializeLoggers(Ref& ref)
{
    try {
        // The logging facade keeps its first initialisation.
        if (QLLogger::isInitialized())
            return;
        auto sink = Log::getLocalLogger(*ref.read(desktopLogServiceProvider), ref.read(desktopLogFilterProvider),
                                        Clock::system());
        QLLogger::initialize(QLLogger::Sinks{sink});
    } catch (const std::exception& failure) {
        console(u"problem initalizing loggers: "_s + QString::fromStdString(describe(std::current_exception())));
        if (!QLLogger::isInitialized())
            QLLogger::initialize(QLLogger::Sinks{});
    }
}

QCoro::Task<void> saveAppStartupTime(QDateTime startTime)
{
    const bool firstLaunch = recordAppStart(Preferences::shared(), startTime.toMSecsSinceEpoch());
    // Before analytics is initialised these calls are dropped, as they always were.
    co_await QLAnalytics::setUserProperty(u"FirstLaunch"_s, firstLaunch ? u"true"_s : u"false"_s);
    co_await QLAnalytics::logEvent(firstLaunch ? u"first launch"_s : u"app launch (not first)"_s);
}

void logVersionLater()
{
    // The package information arrives later; the attempt does not wait for it.
    QTimer::singleShot(0, [] {
        Log::i(u"Startup"_s, u"Version:"_s + QStringLiteral(QL_APP_VERSION) + u"."_s + QStringLiteral(QL_BUILD_NUMBER) +
                                 u"; "_s + QStringLiteral(QL_PACKAGE_NAME) + u";"_s);
    });
}

} // namespace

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
        const auto certificates = QSslCertificate::fromData(isrgRootX1Pem(), QSsl::Pem);
        if (certificates.isEmpty())
            throw Exception("The bundled root certificate holds no certificate");
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
    } catch (const std::exception&) {
        Log::w(u"Startup"_s,
               u"Failed to load lets-encrypt-r3 certificate: "_s + QString::fromStdString(describe(std::current_exception())));
    }
}

QCoro::Task<void> startupAttempt(Ref ref, SessionSteps sessionSteps)
{
    const QDateTime startTime = appStartupTime();
    console(u"app startup at "_s + startTime.toString(Qt::ISODateWithMs));
    if (sessionSteps.prepareNotifications) {
        try {
            co_await sessionSteps.prepareNotifications(ref);
        } catch (...) {
            console(QString::fromStdString(describe(std::current_exception())));
        }
    }
    initializeLoggers(ref);
    tryAddIsrgRootX1RootCert();
    co_await saveAppStartupTime(startTime);
    logVersionLater();
    co_await ref.read(device_management::deviceManagementProvider)->configureDeviceManagement();
    if (sessionSteps.setUpSession)
        co_await sessionSteps.setUpSession(ref);
}

} // namespace ql::app
