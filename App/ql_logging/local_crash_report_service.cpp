/*
 * Gathers breadcrumbs, keys and a user identifier in memory and turns them into one block of
 * day-log lines when an error is recorded. `log` and the setters only fill this state;
 * `recordError` reads it, empties the breadcrumbs and leaves the keys and the identifier for later
 * reports. Texts are masked on the way out, not when they are stored.
 */
#include "ql_logging/local_crash_report_service.h"

#include "ql_logging/log_redactor.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace ql {

LocalCrashReportService::LocalCrashReportService(std::shared_ptr<FileLogOutput> output,
                                                 std::shared_ptr<const DesktopLogFilter> filter)
    : m_output(std::move(output)), m_filter(std::move(filter))
{
}

QStringList LocalCrashReportService::breadcrumbs() const
{
    QStringList messages;
    for (const Breadcrumb& crumb : m_breadcrumbs)
        messages << crumb.message;
    return messages;
}

void LocalCrashReportService::log(const QString& message, LogLevel level)
{
    m_breadcrumbs.append({message, level});
    // A 21st breadcrumb pushes out the first.
    while (m_breadcrumbs.size() > kKeptBreadcrumbs)
        m_breadcrumbs.removeFirst();
}

void LocalCrashReportService::recordError(const std::optional<QString>& error, const QString& reason, LogLevel level)
{
    // Taken before the checks below, so even an error that writes no report clears the breadcrumbs
    // and the next report starts afresh.
    const QList<Breadcrumb> crumbs = std::exchange(m_breadcrumbs, {});
    if (!m_output || !passes(level))
        return;
    const LogRedactor& redactor = LogRedactor::instance();
    QStringList lines;
    // Masking runs before line breaks become spaces, since a secret containing a break would no
    // longer match afterwards.
    lines << u"CRASH REPORT non-fatal: "_s + redactor.redact(reason).replace(u'\n', u' ');
    lines << u"CRASH REPORT error: "_s + (error ? redactor.redact(*error).replace(u'\n', u' ') : u"none"_s);
    QStringList keys;
    for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it)
        keys << it.key() + u'=' + it.value();
    lines << u"CRASH REPORT keys: "_s + redactor.redact(keys.join(u", "_s));
    if (!m_userIdentifier.isEmpty())
        lines << u"CRASH REPORT user: "_s + redactor.redact(m_userIdentifier);
    for (const Breadcrumb& crumb : crumbs) {
        // The filter is asked now, not when the breadcrumb was logged, so a level switched in
        // between decides.
        if (passes(crumb.level))
            lines << u"CRASH REPORT breadcrumb: "_s + redactor.redact(crumb.message).replace(u'\n', u' ');
    }
    m_output->output(lines);
}

void LocalCrashReportService::setCustomKey(const QString& key, const QString& value)
{
    m_keys.insert(key, value);
}

void LocalCrashReportService::setUserIdentifier(const QString& identifier)
{
    m_userIdentifier = identifier;
}

} // namespace ql
