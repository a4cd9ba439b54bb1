/*
 * Sets up analytics for the run and keeps the account's properties in step with the session. The
 * provider builds one object from the flavour, the crash-report service and the clock; its
 * initialize installs the recorders first, then sends the standard properties and the launch event
 * through the facade. From then on followCurrentAccount compares each session notification with
 * the last account seen and passes a changed one to setAnalyticsUserProperties.
 */
#include "core/analytics/analytics.h"

#include "core/http_client/api_session.h"
#include "core/http_client/session_providers.h"
#include "kernel/async/spawn.h"
#include "kernel/clock.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_analytics/analytics_recorders.h"
#include "ql_analytics/analytics_service.h"
#include "ql_logging/local_crash_report_service.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace ql {

const Provider<std::shared_ptr<CrashReportService>>
    crashReportServiceProvider("crashReportServiceProvider", [](Ref&) -> std::shared_ptr<CrashReportService> {
        return std::make_shared<LocalCrashReportService>(nullptr, nullptr);
    });

qint64 appStartTime(const Clock& clock)
{
    // The static is filled at the first call, so a later call ignores the clock it is given: a
    // first call at 1000 ms makes every later one return 1000.
    static const qint64 startTime = clock.now().toMSecsSinceEpoch();
    return startTime;
}

Analytics::Analytics(AppFlavor flavor, std::shared_ptr<CrashReportService> crashReports, const Clock& clock,
                     std::function<QString()> storedEnvironment, QLAnalytics::Recorders recorders)
    : m_flavor(flavor)
    , m_crashReports(std::move(crashReports))
    , m_clock(clock)
    , m_storedEnvironment(std::move(storedEnvironment))
    , m_recorders(std::move(recorders))
{
}

QLAnalytics::Recorders Analytics::desktopRecorders()
{
    return {std::make_shared<QLFirebaseAnalyticsRecorder>(std::make_shared<LocalAnalyticsService>()),
            QLAnalyticsLogRecorder::forApp()};
}

QCoro::Task<void> Analytics::initialize()
{
    if (m_initialized)
        co_return;
    // Set before the first suspension, so a second call made while the launch event is still
    // pending returns at once.
    m_initialized = true;
    QLAnalytics::initialize(m_recorders);

    const auto setStandardProperty = [this](const QString& name, const QString& value) {
        // Spawned rather than awaited, so the crash-report key below is set without waiting for
        // the analytics side.
        spawn(QLAnalytics::setUserProperty(name, value));
        if (shouldUseCrashlytics())
            m_crashReports->setCustomKey(name, value);
    };
    setStandardProperty(u"RunMode"_s, u"release"_s);
    setStandardProperty(u"AppStartTime"_s, QString::number(appStartTime(m_clock)));
    setStandardProperty(u"Environment"_s, m_storedEnvironment());
    const QVariantMap parameters {{u"platform"_s, u"macOS"_s}};
    co_await QLAnalytics::logEvent(u"app_launch"_s, parameters);
}

// The account is taken by value: the copy lives in the coroutine frame and stays valid across the
// awaits, whatever the caller does with its own.
QCoro::Task<void> Analytics::setAnalyticsUserProperties(rest::QLAccount account)
{
    const QString userId = account.id().value_or(u"unknown"_s);
    co_await QLAnalytics::setUserProperty(u"userId"_s, userId);
    if (account.deviceId)
        co_await QLAnalytics::setUserProperty(u"deviceId"_s, *account.deviceId);
    if (shouldUseCrashlytics())
        m_crashReports->setUserIdentifier(userId);
}

const Provider<std::shared_ptr<Analytics>> analyticsProvider("analyticsProvider", [](Ref& ref) {
    // Only a reference to the clock is kept, so the provided clock has to stay alive as long as
    // this object.
    return std::make_shared<Analytics>(ref.watch(flavorProvider), ref.read(crashReportServiceProvider), *ref.read(clockProvider),
                                       [ref] { return ref.read(apiSessionProvider)->getEnv(); });
});

Subscription followCurrentAccount(ProviderContainer& container)
{
    auto session = container.read(session::sessionManagerChangeNotifierProvider);
    // Shared because the listener outlives this function and updates the value on each change.
    // Going from A to no account and back to A sends A's properties again, since the empty state
    // is stored too. The listener holds the container by reference, so the container must outlive
    // the subscription.
    auto last = std::make_shared<std::optional<rest::QLAccount>>(session->currentAccount());
    return container.listen(session::sessionManagerChangeNotifierProvider,
                            [&container, last](const auto&, const std::shared_ptr<session::SessionManager>& next) {
                                const std::optional<rest::QLAccount> current = next->currentAccount();
                                if (current == *last)
                                    return;
                                *last = current;
                                if (current)
                                    spawn(container.read(analyticsProvider)->setAnalyticsUserProperties(*current));
                            });
}

} // namespace ql
