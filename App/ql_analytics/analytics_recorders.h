#pragma once

#include "ql_analytics/analytics_service.h"
#include "ql_analytics/ql_analytics.h"

#include <functional>

namespace ql {

/// Writes each analytics call as one line through a log function:
/// "<prefix> Event <name>[, <parameters>]", "<prefix> Set user property: <name> with value: <value>",
/// "<prefix> Track screen change: <name>".
class QLAnalyticsLogRecorder final : public QLAnalyticsRecorder {
public:
    QLAnalyticsLogRecorder(QString prefix, std::function<void(const QString&)> log);
    /// The app's recorder: prefix "[Analytics_Recorder]", lines as debug entries of the logger facade.
    static std::shared_ptr<QLAnalyticsLogRecorder> forApp();

    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters) override;
    QCoro::Task<void> setUserProperty(QString name, QString value) override;
    QCoro::Task<void> trackScreen(QString name) override;

    /// The parameters' text form: "{key: value, …}" in key order.
    static QString parametersText(const QVariantMap& parameters);

private:
    QString m_prefix;
    std::function<void(const QString&)> m_log;
};

/// Forwards each call to the analytics service.
class QLFirebaseAnalyticsRecorder final : public QLAnalyticsRecorder {
public:
    explicit QLFirebaseAnalyticsRecorder(std::shared_ptr<AnalyticsService> service);

    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters) override;
    QCoro::Task<void> setUserProperty(QString name, QString value) override;
    QCoro::Task<void> trackScreen(QString name) override;

private:
    std::shared_ptr<AnalyticsService> m_service;
};

} // namespace ql
