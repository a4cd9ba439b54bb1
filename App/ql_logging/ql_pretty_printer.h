#pragma once

#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/file_log_output.h"
#include "ql_logging/ql_logger.h"

#include <memory>

namespace ql {

/// The day-file sink: entries that pass the level filter become day file lines, the error's lines first,
/// then the message's lines (split at line feeds). Nothing else is added, and never a stack trace.
class QLPrettyPrinter final : public QLLoggerTemplate {
public:
    QLPrettyPrinter(std::shared_ptr<DesktopLogFilter> filter, std::shared_ptr<FileLogOutput> output);

    void trace(const QString& message) override;
    void debug(const QString& message) override;
    void info(const QString& message) override;
    void warning(const QString& message, const std::optional<QString>& error) override;
    void error(const QString& message, const std::optional<QString>& error) override;
    void fatal(const QString& message) override;

    const std::shared_ptr<DesktopLogFilter>& filter() const { return m_filter; }
    const std::shared_ptr<FileLogOutput>& output() const { return m_output; }

private:
    void write(LogLevel level, const QString& message, const std::optional<QString>& error);

    std::shared_ptr<DesktopLogFilter> m_filter;
    std::shared_ptr<FileLogOutput> m_output;
};

} // namespace ql
