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
    m_service->log(message);
}

void QLCrashlytics::info(const QString& message)
{
    m_service->log(message);
}

void QLCrashlytics::warning(const QString& message, const std::optional<QString>& error)
{
    record(message, error);
}

void QLCrashlytics::error(const QString& message, const std::optional<QString>& error)
{
    record(message, error);
}

void QLCrashlytics::fatal(const QString& message)
{
    record(message, std::nullopt);
}

void QLCrashlytics::record(const QString& message, const std::optional<QString>& error)
{
    m_service->setCustomKey(u"millisToCorrelate"_s, QString::number(m_clock.nowMsSinceEpoch()));
    m_service->recordError(error, message);
}

} // namespace ql
