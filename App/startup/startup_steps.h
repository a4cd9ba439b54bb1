#pragma once

#include "kernel/providers/provider.h"
#include "kernel/providers/ref.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/log_file_service.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace ql::app {

/// The day-file service and its level filter, one each for the run.
extern const Provider<std::shared_ptr<LogFileService>> desktopLogServiceProvider;
extern const Provider<std::shared_ptr<DesktopLogFilter>> desktopLogFilterProvider;

/// The local date and time the first start-up attempt began; fixed at its first read.
QDateTime appStartupTime();

/// The bundled public root certificate added to the trusted set at start-up (PEM text).
QByteArray isrgRootX1Pem();
/// Adds it to the default trusted certificates; a failure is logged and start-up goes on.
void tryAddIsrgRootX1RootCert();

/// Steps that come with the session and the notification services; until they are installed an attempt
/// leaves them out.
struct SessionSteps {
    /// Awaits the local-notification and push services (failures are the caller's to report).
    std::function<QCoro::Task<void>(Ref)> prepareNotifications;
    /// Builds the session and points the REST library at its environment (steps from the session on).
    std::function<QCoro::Task<void>(Ref)> setUpSession;
};

/// One attempt of the start-up steps, in order.
QCoro::Task<void> startupAttempt(Ref ref, SessionSteps sessionSteps);

} // namespace ql::app
