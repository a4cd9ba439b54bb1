#pragma once

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ql {

/// One destination of analytics calls.
class QLAnalyticsRecorder {
public:
    virtual ~QLAnalyticsRecorder() = default;
    virtual QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters) = 0;
    virtual QCoro::Task<void> setUserProperty(QString name, QString value) = 0;
    virtual QCoro::Task<void> trackScreen(QString name) = 0;
};

/// The process-wide analytics facade. Disabled (every call dropped) until `initialize`; then each call
/// replaces the blanks of the name by "_" and goes to the recorders in list order, each awaited before the
/// next. A failing recorder ends the call with its failure; the recorders after it are skipped.
class QLAnalytics {
public:
    using Recorders = std::vector<std::shared_ptr<QLAnalyticsRecorder>>;

    /// Installs the recorders and enables the facade; later calls change nothing.
    static void initialize(Recorders recorders);
    static bool isEnabled();

    static QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters = std::nullopt);
    static QCoro::Task<void> setUserProperty(QString name, QString value);
    static QCoro::Task<void> trackScreen(QString screenName);

    /// Back to the disabled state without recorders (tests only).
    static void resetForTesting();
};

} // namespace ql
