/*
 * Two endpoints for analytics calls: one formats each call as a line for a log function, the other
 * hands it to a service object. Neither awaits anything; the bare co_return is what makes each
 * body a coroutine that yields the Task its interface asks for.
 */
#include "ql_analytics/analytics_recorders.h"

#include "ql_logging/ql_logger.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ql {

QLAnalyticsLogRecorder::QLAnalyticsLogRecorder(QString prefix, std::function<void(const QString&)> log)
    : m_prefix(std::move(prefix)), m_log(std::move(log))
{
}

std::shared_ptr<QLAnalyticsLogRecorder> QLAnalyticsLogRecorder::forApp()
{
    return std::make_shared<QLAnalyticsLogRecorder>(u"[Analytics_Recorder]"_s, [](const QString& line) { QLLogger::d(line); });
}

QString QLAnalyticsLogRecorder::parametersText(const QVariantMap& parameters)
{
    QStringList items;
    // QVariantMap iterates by key, so b=2, a=1 gives "{a: 1, b: 2}". A value that QVariant cannot
    // turn into text, such as a nested map, shows as empty.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        items << it.key() + u": "_s + it.value().toString();
    return u'{' + items.join(u", "_s) + u'}';
}

QCoro::Task<void> QLAnalyticsLogRecorder::logEvent(QString name, std::optional<QVariantMap> parameters)
{
    QString line = m_prefix + u" Event "_s + name;
    // Absent parameters add nothing, while a present but empty map still adds ", {}".
    if (parameters)
        line += u", "_s + parametersText(*parameters);
    m_log(line);
    co_return;
}

QCoro::Task<void> QLAnalyticsLogRecorder::setUserProperty(QString name, QString value)
{
    m_log(m_prefix + u" Set user property: "_s + name + u" with value: "_s + value);
    co_return;
}

QCoro::Task<void> QLAnalyticsLogRecorder::trackScreen(QString name)
{
    m_log(m_prefix + u" Track screen change: "_s + name);
    co_return;
}

QLFirebaseAnalyticsRecorder::QLFirebaseAnalyticsRecorder(std::shared_ptr<AnalyticsService> service)
    : m_service(std::move(service))
{
}

QCoro::Task<void> QLFirebaseAnalyticsRecorder::logEvent(QString name, std::optional<QVariantMap> parameters)
{
    // The service takes a plain map, so absent and empty parameters look the same to it.
    m_service->logEvent(name, parameters.value_or(QVariantMap()));
    co_return;
}

QCoro::Task<void> QLFirebaseAnalyticsRecorder::setUserProperty(QString name, QString value)
{
    m_service->setUserProperty(name, value);
    co_return;
}

QCoro::Task<void> QLFirebaseAnalyticsRecorder::trackScreen(QString name)
{
    m_service->logScreenView(name);
    co_return;
}

} // namespace ql
