#pragma once

#include "ql_logging/log_level.h"

#include <QString>

#include <optional>

namespace ql {

/// The crash-report service as the logger and analytics see it.
class CrashReportService {
public:
    virtual ~CrashReportService() = default;
    /// A breadcrumb of a debug or info entry: kept and sent along with the next recorded error.
    virtual void log(const QString& message, LogLevel level) = 0;
    /// A non-fatal error of a warning, error or fatal entry: the error's text (absent without an error
    /// object) and the reason.
    virtual void recordError(const std::optional<QString>& error, const QString& reason, LogLevel level) = 0;
    virtual void setCustomKey(const QString& key, const QString& value) = 0;
    virtual void setUserIdentifier(const QString& identifier) = 0;
};

} // namespace ql
