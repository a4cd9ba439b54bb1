#pragma once

#include <QString>

#include <optional>

namespace ql {

/// The crash-report service as the logger and analytics see it.
class CrashReportService {
public:
    virtual ~CrashReportService() = default;
    /// A breadcrumb: kept and sent along with the next recorded error.
    virtual void log(const QString& message) = 0;
    /// A non-fatal error: the error's text (absent without an error object) and the reason.
    virtual void recordError(const std::optional<QString>& error, const QString& reason) = 0;
    virtual void setCustomKey(const QString& key, const QString& value) = 0;
    virtual void setUserIdentifier(const QString& identifier) = 0;
};

} // namespace ql
