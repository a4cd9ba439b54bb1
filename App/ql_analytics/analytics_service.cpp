/*
 * Turns each analytics call into one line of text and logs it under a shared tag, borrowing the
 * log recorder's format for parameters.
 */
#include "ql_analytics/analytics_service.h"

#include "ql_analytics/analytics_recorders.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {
QString tag()
{
    return u"AnalyticsService"_s;
}
} // namespace

void LocalAnalyticsService::logEvent(const QString& name, const QVariantMap& parameters)
{
    // The parameters are appended even when empty: the event "open" gives "event open {}".
    Log::i(tag(), u"event "_s + name + u' ' + QLAnalyticsLogRecorder::parametersText(parameters));
}

void LocalAnalyticsService::setUserProperty(const QString& name, const QString& value)
{
    Log::i(tag(), u"user property "_s + name + u" = "_s + value);
}

void LocalAnalyticsService::logScreenView(const QString& screenName)
{
    Log::i(tag(), u"screen view "_s + screenName);
}

} // namespace ql
