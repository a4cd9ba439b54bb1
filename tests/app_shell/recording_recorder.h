#pragma once

#include "ql_analytics/analytics_recorders.h"
#include "ql_analytics/ql_analytics.h"

#include <QStringList>

namespace ql::test {

/// An analytics recorder that keeps every call as one text: "event <name> {<parameters>}",
/// "property <name>=<value>", "screen <name>".
class RecordingRecorder final : public QLAnalyticsRecorder {
public:
    QStringList calls;

    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters) override
    {
        calls << QStringLiteral("event ") + name
                     + (parameters ? QStringLiteral(" ") + QLAnalyticsLogRecorder::parametersText(*parameters) : QString());
        co_return;
    }
    QCoro::Task<void> setUserProperty(QString name, QString value) override
    {
        calls << QStringLiteral("property ") + name + u'=' + value;
        co_return;
    }
    QCoro::Task<void> trackScreen(QString name) override
    {
        calls << QStringLiteral("screen ") + name;
        co_return;
    }
};

} // namespace ql::test
