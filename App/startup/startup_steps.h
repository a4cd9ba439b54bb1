#pragma once

#include "kernel/providers/ref.h"
#include "ql_rest_api/ql_environment.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql {
class DeviceManagement;
namespace session {
class SessionManager;
}
} // namespace ql

namespace ql::app {

/// The local date and time the first start-up attempt began; fixed at its first read.
QDateTime appStartupTime();

/// The bundled public root certificate (ISRG Root X1) as PEM text.
QByteArray isrgRootX1Pem();
/// Starts reading the bundled certificate on a thread of its own (which also loads the TLS library), once
/// per run, so that the start-up step finds it read; later calls do nothing.
void prepareIsrgRootX1RootCert();
/// Adds it to the default trusted certificates, on the calling thread, once it is read; a failure is
/// logged and start-up goes on.
QCoro::Task<void> tryAddIsrgRootX1RootCert();

/// The environment whose name follows "Environment." in `text`; qa1 for any other name.
rest::QLEnvironment environmentFromText(const QString& text);

/// Records the session's environment text as the run's, then copies the managed safety values into
/// the session's fallbacks.
QCoro::Task<void> setupSession(std::shared_ptr<session::SessionManager> session);

/// First-launch detection and the start record of the diagnostics parameters, with the analytics
/// property and event (dropped before analytics is initialised).
QCoro::Task<void> saveAppStartupTime(QDateTime startTime);

/// One attempt of the start-up steps, strictly in order: notification services, loggers, the root
/// certificate, the start record, the maps package, the version line (later), managed configuration,
/// the location tracker, the session, forced debug logging, the session's environment and safety
/// values, the REST library's environment and the signed-in line.
QCoro::Task<void> startupAttempt(Ref ref);

} // namespace ql::app
