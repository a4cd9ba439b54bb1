/*
 * Turns log entries into lines for the day file. The level methods all meet in write, which asks
 * the filter first and then hands over an entry's lines in a single call.
 */
#include "ql_logging/ql_pretty_printer.h"

namespace ql {

QLPrettyPrinter::QLPrettyPrinter(std::shared_ptr<DesktopLogFilter> filter, std::shared_ptr<FileLogOutput> output)
    : m_filter(std::move(filter)), m_output(std::move(output))
{
}

void QLPrettyPrinter::trace(const QString& message)
{
    write(LogLevel::Trace, message, std::nullopt);
}

void QLPrettyPrinter::debug(const QString& message)
{
    write(LogLevel::Debug, message, std::nullopt);
}

void QLPrettyPrinter::info(const QString& message)
{
    write(LogLevel::Info, message, std::nullopt);
}

// Refused entries arrive here too, as this sink keeps the base class's default for them.
void QLPrettyPrinter::warning(const QString& message, const std::optional<QString>& error)
{
    write(LogLevel::Warning, message, error);
}

void QLPrettyPrinter::error(const QString& message, const std::optional<QString>& error)
{
    write(LogLevel::Error, message, error);
}

void QLPrettyPrinter::fatal(const QString& message)
{
    write(LogLevel::Fatal, message, std::nullopt);
}

void QLPrettyPrinter::write(LogLevel level, const QString& message, const std::optional<QString>& error)
{
    if (!m_filter->shouldLog(level))
        return;
    QStringList lines;
    // An error "a\nb" with the message "c" gives the lines a, b, c. An empty message still adds
    // one empty line, because split keeps empty parts.
    if (error)
        lines += error->split(u'\n');
    lines += message.split(u'\n');
    m_output->output(lines);
}

} // namespace ql
