/*
 * Logs failures that nothing caught and passes the asynchronous ones on. Engine warnings and build
 * failures reported from QML end in the same log call; an exception that reaches the
 * unhandled-error hook is logged first and then handed to the forwarder, if one has been set.
 */
#include "startup/error_handlers.h"

#include "kernel/async/unhandled_error.h"
#include "kernel/errors.h"
#include "ql_logging/log.h"

#include <QQmlEngine>
#include <QQmlError>

using namespace Qt::StringLiterals;

namespace ql::app {

namespace {

PlatformErrorForwarder& forwarder()
{
    static PlatformErrorForwarder current;
    return current;
}

} // namespace

void setPlatformErrorForwarder(PlatformErrorForwarder next)
{
    forwarder() = std::move(next);
}

void reportUncaughtException(const QString& summary)
{
    Log::e(u"UncaughtException"_s, summary);
}

void reportPlatformError(std::exception_ptr failure)
{
    Log::e(u"UnderlyingPlatformError"_s, QString::fromStdString(describe(failure)), failure);
    // Works on a copy, so a forwarder that installs another one while it runs does not destroy the
    // function being executed.
    if (const PlatformErrorForwarder next = forwarder())
        next(failure);
}

void registerErrorHandlers(QQmlEngine& engine)
{
    // The engine still writes its own console report of each warning.
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& warning : warnings)
            reportUncaughtException(warning.toString());
    });
    setUnhandledErrorHandler(&reportPlatformError);
}

ErrorHooks* ErrorHooks::create(QQmlEngine*, QJSEngine*)
{
    return new ErrorHooks;
}

} // namespace ql::app
