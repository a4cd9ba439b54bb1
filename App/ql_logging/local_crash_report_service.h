#pragma once

#include "ql_logging/crash_report_service.h"
#include "ql_logging/file_log_output.h"

#include <QMap>
#include <QStringList>

#include <memory>

namespace ql {

/// The crash-report service of this build: no network. Breadcrumbs, custom keys and the user identifier
/// are kept in memory; a recorded error writes one report to the day log: the reason, the error's text,
/// the keys and the breadcrumbs gathered since the previous report.
class LocalCrashReportService final : public CrashReportService {
public:
    /// The number of breadcrumbs kept (the oldest go first).
    static constexpr int kKeptBreadcrumbs = 20;

    explicit LocalCrashReportService(std::shared_ptr<FileLogOutput> output);

    void log(const QString& message) override;
    void recordError(const std::optional<QString>& error, const QString& reason) override;
    void setCustomKey(const QString& key, const QString& value) override;
    void setUserIdentifier(const QString& identifier) override;

    QStringList breadcrumbs() const { return m_breadcrumbs; }
    QMap<QString, QString> customKeys() const { return m_keys; }

private:
    std::shared_ptr<FileLogOutput> m_output;
    QStringList m_breadcrumbs;
    QMap<QString, QString> m_keys;
    QString m_userIdentifier;
};

} // namespace ql
