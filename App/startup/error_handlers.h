#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>

class QJSEngine;
class QQmlEngine;

namespace ql::app {

/// Where an uncaught asynchronous failure goes after it is logged: the app shell installs the exception
/// handler's call (without sign-out) once it has been built; before that nothing more happens.
using PlatformErrorForwarder = std::function<void(std::exception_ptr)>;
void setPlatformErrorForwarder(PlatformErrorForwarder forwarder);

/// Installs the process-wide handlers: the engine's warnings (failed builds, binding and script errors)
/// are logged as errors under "UncaughtException" after the engine's own console report; failures that
/// escape fire-and-forget coroutines are logged under "UnderlyingPlatformError" and then forwarded.
void registerErrorHandlers(QQmlEngine& engine);

/// Logs a failure of the UI under "UncaughtException".
void reportUncaughtException(const QString& summary);
/// Logs an uncaught asynchronous failure under "UnderlyingPlatformError" and forwards it.
void reportPlatformError(std::exception_ptr failure);

/// QML's door to the handlers: a page that failed to build is reported here (then replaced by the
/// error page).
class ErrorHooks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    Q_INVOKABLE void reportBuildFailure(const QString& summary) { reportUncaughtException(summary); }
    static ErrorHooks* create(QQmlEngine*, QJSEngine*);

private:
    ErrorHooks() = default;
};

} // namespace ql::app
