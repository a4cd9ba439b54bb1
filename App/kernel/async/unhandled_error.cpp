#include "kernel/async/unhandled_error.h"

#include "kernel/errors.h"

#include <QDebug>
#include <QString>

namespace ql {
namespace {

void writeToConsole(const std::exception_ptr& failure) noexcept
{
    try {
        qWarning().noquote() << QStringLiteral("UnderlyingPlatformError:") << QString::fromStdString(describe(failure));
    } catch (...) {
        // Nothing is left to report to.
    }
}

UnhandledErrorHandler& currentHandler()
{
    static UnhandledErrorHandler handler;
    return handler;
}

} // namespace

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler)
{
    UnhandledErrorHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void reportUnhandledError(std::exception_ptr failure) noexcept
{
    // A copy, so a handler that replaces itself while running stays alive until it returns.
    UnhandledErrorHandler handler;
    try {
        handler = currentHandler();
    } catch (...) {
    }
    if (!handler) {
        writeToConsole(failure);
        return;
    }
    try {
        handler(failure);
    } catch (...) {
        writeToConsole(failure);
        writeToConsole(std::current_exception());
    }
}

} // namespace ql
