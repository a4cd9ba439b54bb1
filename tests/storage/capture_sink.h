/*
 * Collects log output in memory: every level appends one string to the same list, in the order of
 * the calls, and a test searches that list or reads it directly.
 */
#pragma once

#include "ql_logging/ql_logger.h"

#include <QStringList>

namespace ql::test {

/// A logger sink that keeps every line (with its error text) for the test to read.
class CaptureSink final : public QLLoggerTemplate {
public:
    void trace(const QString& message) override { lines.append(message); }
    void debug(const QString& message) override { lines.append(message); }
    void info(const QString& message) override { lines.append(message); }
    void warning(const QString& message, const std::optional<QString>& error) override { add(message, error); }
    void error(const QString& message, const std::optional<QString>& error) override { add(message, error); }
    void fatal(const QString& message) override { lines.append(message); }

    // Matches case-sensitively within a single line; a text spread over two lines is not found.
    bool contains(const QString& text) const
    {
        for (const QString& line : lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

    QStringList lines;

private:
    void add(const QString& message, const std::optional<QString>& error)
    {
        // The message "Failed" with the error "locked" becomes "Failed locked"; without an error
        // the message stays as it is.
        lines.append(error ? message + QLatin1Char(' ') + *error : message);
    }
};

} // namespace ql::test
