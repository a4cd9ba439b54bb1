#pragma once

#include "ql_logging/crash_report_service.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/file_log_output.h"

#include <QMap>
#include <QStringList>

#include <memory>

namespace ql {

/// The crash-report service of this build: no network. Breadcrumbs, custom keys and the user identifier
/// are kept in memory; a recorded error writes one report to the day log: the reason, the error's text,
/// the keys and the breadcrumbs gathered since the previous report. Its lines pass the day file's level
/// filter like every other line: the report's own lines at the level of the recorded entry, each
/// breadcrumb at the level of its entry.
class LocalCrashReportService final : public CrashReportService {
public:
    /// The number of breadcrumbs kept (the oldest go first).
    static constexpr int kKeptBreadcrumbs = 20;

    LocalCrashReportService(std::shared_ptr<FileLogOutput> output, std::shared_ptr<const DesktopLogFilter> filter);

    void log(const QString& message, LogLevel level) override;
    void recordError(const std::optional<QString>& error, const QString& reason, LogLevel level) override;
    void setCustomKey(const QString& key, const QString& value) override;
    void setUserIdentifier(const QString& identifier) override;

    QStringList breadcrumbs() const;
    QMap<QString, QString> customKeys() const { return m_keys; }
    QString userIdentifier() const { return m_userIdentifier; }

private:
    struct Breadcrumb {
        QString message;
        LogLevel level;
    };

    bool passes(LogLevel level) const { return !m_filter || m_filter->shouldLog(level); }

    std::shared_ptr<FileLogOutput> m_output;
    std::shared_ptr<const DesktopLogFilter> m_filter;
    QList<Breadcrumb> m_breadcrumbs;
    QMap<QString, QString> m_keys;
    QString m_userIdentifier;
};

} // namespace ql
