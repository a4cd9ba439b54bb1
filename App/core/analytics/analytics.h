#pragma once

#include "core/app_flavor.h"
#include "kernel/providers/provider.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_rest_api/models/database/ql_account.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace ql {

class Clock;
class CrashReportService;
class ProviderContainer;
class Subscription;

/// The crash-report service that analytics sets its keys and the user identifier on. By default one
/// that keeps them in memory and writes no reports; the app overrides it with the day file's service,
/// the same one its crash-report sink writes through.
extern const Provider<std::shared_ptr<CrashReportService>> crashReportServiceProvider;

/// The process start time for analytics, in milliseconds since the epoch: `clock`'s time at the first
/// call of the run, the same on every later call.
qint64 appStartTime(const Clock& clock);

/// The app's set-up of the analytics facade: installs the desktop recorders once, sets the standard
/// user properties with their crash-report keys, and sets the account properties when the current
/// account changes.
class Analytics {
public:
    /// `storedEnvironment` gives the session's stored environment text; `recorders` are installed by
    /// `initialize`. The clock must outlive the object.
    Analytics(AppFlavor flavor, std::shared_ptr<CrashReportService> crashReports, const Clock& clock,
              std::function<QString()> storedEnvironment, QLAnalytics::Recorders recorders = desktopRecorders());

    /// The desktop's recorders: the analytics service, then the debug-line recorder of the logger facade.
    static QLAnalytics::Recorders desktopRecorders();
    /// Crash-report keys and the user identifier are set only when this holds (always in this build).
    static bool shouldUseCrashlytics() { return true; }

    AppFlavor flavor() const { return m_flavor; }
    bool isInitialized() const { return m_initialized; }

    /// Once per run (later calls do nothing): enables the facade with the recorders, then sets
    /// "RunMode", "AppStartTime" and "Environment" (user property and crash-report key each; the user
    /// properties are not awaited) and logs "app_launch" with the platform.
    QCoro::Task<void> initialize();

    /// "userId" (the account's individual account id, "unknown" without an authorization), "deviceId"
    /// when the account has one, and the crash-report user identifier.
    QCoro::Task<void> setAnalyticsUserProperties(rest::QLAccount account);

private:
    AppFlavor m_flavor;
    std::shared_ptr<CrashReportService> m_crashReports;
    const Clock& m_clock;
    std::function<QString()> m_storedEnvironment;
    QLAnalytics::Recorders m_recorders;
    bool m_initialized = false;
};

/// One `Analytics` for the run, with the flavour, the crash-report service, the clock and the session's
/// stored environment (read through `apiSessionProvider` when `initialize` runs).
extern const Provider<std::shared_ptr<Analytics>> analyticsProvider;

/// Keeps the analytics account properties in step with the session: whenever the session's current
/// account changes to another account, `setAnalyticsUserProperties` of `analyticsProvider` runs; a change
/// to no account does nothing. The account current when this starts counts as the last one seen.
/// Ends when the subscription goes.
Subscription followCurrentAccount(ProviderContainer& container);

} // namespace ql
