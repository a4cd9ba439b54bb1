#pragma once

#include "ql_logging/crash_report_service.h"
#include "ql_logging/ql_logger.h"

#include <memory>

namespace ql {

class Clock;

/// The crash-report sink: debug, info and refused entries become breadcrumbs; warnings, errors and the
/// fatal entry are recorded as non-fatal errors, each after the key "millisToCorrelate" is set to the
/// current time in milliseconds since the epoch. Trace entries are not reported.
class QLCrashlytics final : public QLLoggerTemplate {
public:
    /// The clock must outlive the sink.
    QLCrashlytics(std::shared_ptr<CrashReportService> service, const Clock& clock);

    void trace(const QString& message) override;
    void debug(const QString& message) override;
    void info(const QString& message) override;
    void warning(const QString& message, const std::optional<QString>& error) override;
    void error(const QString& message, const std::optional<QString>& error) override;
    void fatal(const QString& message) override;
    /// A breadcrumb at warning level, never a report of its own.
    void refused(const QString& message) override;

private:
    void record(const QString& message, const std::optional<QString>& error, LogLevel level);

    std::shared_ptr<CrashReportService> m_service;
    const Clock& m_clock;
};

} // namespace ql
