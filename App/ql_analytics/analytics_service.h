#pragma once

#include <QString>
#include <QVariantMap>

namespace ql {

/// The analytics service as the recorders see it.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void logEvent(const QString& name, const QVariantMap& parameters) = 0;
    virtual void setUserProperty(const QString& name, const QString& value) = 0;
    virtual void logScreenView(const QString& screenName) = 0;
};

/// The analytics service of this build: no network; every call becomes an info entry under the tag
/// "AnalyticsService" in the day log.
class LocalAnalyticsService final : public AnalyticsService {
public:
    void logEvent(const QString& name, const QVariantMap& parameters) override;
    void setUserProperty(const QString& name, const QString& value) override;
    void logScreenView(const QString& screenName) override;
};

} // namespace ql
