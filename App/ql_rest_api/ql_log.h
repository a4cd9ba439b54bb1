#pragma once

#include <QString>

#include <exception>

namespace ql::rest {

/// The REST library's logging call: "[<tag>]  <message>" (no level word) handed to QLLogger at the
/// call's level; warnings and errors carry the failure. Lines pass the log redactor like every other
/// line. Before the logger is initialised the line goes to the console instead. Never throws.
class Log {
public:
    static void d(const QString& tag, const QString& message);
    static void i(const QString& tag, const QString& message);
    static void w(const QString& tag, const QString& message, std::exception_ptr error = nullptr);
    static void e(const QString& tag, const QString& message, std::exception_ptr error = nullptr);
    /// A warning about something another party sent that was refused (`QLLogger::refused`).
    static void refused(const QString& tag, const QString& message);
};

} // namespace ql::rest
