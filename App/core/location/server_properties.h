#pragma once

// What the background tracker reports with: the mode (incident-zone-only or check-in) and, for the
// location-batch service, the identity that goes into every location record.

#include "kernel/providers/provider.h"

#include <QString>

#include <memory>

namespace ql::location {

class BGServerProperties {
public:
    explicit BGServerProperties(QString locationsUrl) : m_locationsUrl(std::move(locationsUrl)) {}
    virtual ~BGServerProperties() = default;
    /// The reporting address (only logged on this system).
    const QString& locationsUrl() const { return m_locationsUrl; }

private:
    QString m_locationsUrl;
};

/// Incident-zone-only mode: every position goes to the location-batch service.
class BatchLocationServerProperties final : public BGServerProperties {
public:
    BatchLocationServerProperties(QString locationsUrl, QString udId, QString deviceId, QString contactId, QString organizationId)
        : BGServerProperties(std::move(locationsUrl))
        , udId(std::move(udId))
        , deviceId(std::move(deviceId))
        , contactId(std::move(contactId))
        , organizationId(std::move(organizationId))
    {
    }
    const QString udId;
    /// The individual account id of the current account's authorization (empty without one).
    const QString deviceId;
    const QString contactId;
    /// Decimal text; empty without organisation settings.
    const QString organizationId;
};

/// Check-in mode: every position goes to the member API as an automatic check-in.
class CheckInServerProperties final : public BGServerProperties {
public:
    using BGServerProperties::BGServerProperties;
};

/// Loads the report properties anew after every disposal (auto-disposed); fails when the udId fails.
extern const FutureProvider<std::shared_ptr<const BGServerProperties>> loadServerPropertiesProvider;

} // namespace ql::location
