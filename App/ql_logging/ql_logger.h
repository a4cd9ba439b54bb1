#pragma once

#include "kernel/errors.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace ql {

/// A sink of the logger facade. The error is given as its text (already masked), absent when the entry
/// carries none. Stack traces are not passed: no sink writes them.
class QLLoggerTemplate {
public:
    virtual ~QLLoggerTemplate() = default;
    virtual void trace(const QString& message) = 0;
    virtual void debug(const QString& message) = 0;
    virtual void info(const QString& message) = 0;
    virtual void warning(const QString& message, const std::optional<QString>& error) = 0;
    virtual void error(const QString& message, const std::optional<QString>& error) = 0;
    virtual void fatal(const QString& message) = 0;
    /// A warning about something another party sent and that was refused (a forged chat record): by
    /// default an ordinary warning.
    virtual void refused(const QString& message) { warning(message, std::nullopt); }
};

/// Thrown by every facade call before `QLLogger::initialize`.
class QLLoggerNotInitializedException : public StateError {
public:
    QLLoggerNotInitializedException() : StateError("QLLogger has not been initialized.") {}
};

/// The process-wide logger facade: initialised once with its sinks, it hands every entry to each sink in
/// list order. Every message and error text passes the log redactor first.
class QLLogger {
public:
    using Sinks = std::vector<std::shared_ptr<QLLoggerTemplate>>;

    /// The first call sets the sinks; a later one changes nothing and logs a warning through them.
    static void initialize(Sinks sinks, int messageStackTraceBeginIndex = 2);
    static bool isInitialized();

    static void t(const QString& message);
    static void d(const QString& message);
    static void i(const QString& message);
    static void w(const QString& message, std::exception_ptr error = nullptr);
    static void e(const QString& message, std::exception_ptr error = nullptr);
    static void f(const QString& message);
    /// A warning of its own kind: something another party sent was refused. The day file has it as a
    /// warning; crash reports keep it only as a breadcrumb, so a peer cannot fill them.
    static void refused(const QString& message);

    /// Back to the uninitialised state (tests only).
    static void resetForTesting();
};

} // namespace ql
