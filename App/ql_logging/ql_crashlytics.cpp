/*
 * Forwards log entries to the crash-report service along two paths: plain breadcrumbs through its
 * log call, and recorded errors through record, which stamps the current time first.
 */
#include "ql_logging/ql_crashlytics.h"

#include "kernel/clock.h"

using namespace Qt::StringLiterals;

namespace ql {

QLCrashlytics::QLCrashlytics(std::shared_ptr<CrashReportService> service, const Clock& clock)
    : m_service(std::move(service)), m_clock(clock)
{
}

void QLCrashlytics::trace(const QString&) {}

void QLCrashlytics::debug(const QString& message)
{
    m_service->log(message, LogLevel::Debug);
}

void QLCrashlytics::info(const QString& message)
{
    m_service->log(message, LogLevel::Info);
}

void QLCrashlytics::warning(const QString& message, const std::optional<QString>& error)
{
    record(message, error, LogLevel::Warning);
}

void QLCrashlytics::error(const QString& message, const std::optional<QString>& error)
{
    record(message, error, LogLevel::Error);
}

void QLCrashlytics::fatal(const QString& message)
{
    record(message, std::nullopt, LogLevel::Fatal);
}

void QLCrashlytics::refused(const QString& message)
{
    m_service->log(message, LogLevel::Warning);
}

void QLCrashlytics::record(const QString& message, const std::optional<QString>& error, LogLevel level)
{
    // The time is a key kept by the service, not an argument of recordError, so it must be set
    // before the error is recorded; the other way round, the entry would be recorded under the
    // previous entry's time.
    m_service->setCustomKey(u"millisToCorrelate"_s, QString::number(m_clock.nowMsSinceEpoch()));
    m_service->recordError(error, message, level);
}

} // namespace ql
