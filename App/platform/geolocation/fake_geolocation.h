#pragma once

#include "platform/geolocation/geolocation.h"

#include <QList>

namespace ql::platform {

/// A scripted geolocation service for tests; it records what was asked.
class FakeGeolocation final : public Geolocation {
public:
    /// The current position of both accuracies (none: every request times out).
    void setPosition(double latitude, double longitude) { position = GeoPosition {latitude, longitude, {}}; }

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> getCurrentPosition(LocationAccuracy accuracy, std::chrono::milliseconds timeLimit) override;
    QCoro::Task<std::optional<GeoPosition>> getLastKnownPosition() override;
    QCoro::Task<bool> openAppSettings() override;

    bool servicesEnabled = true;
    LocationPermission permission = LocationPermission::whileInUse;
    /// The state a permission request gives (unchanged when none).
    std::optional<LocationPermission> permissionAfterRequest;
    std::optional<GeoPosition> position;
    bool highAccuracyTimesOut = false;
    bool lowAccuracyTimesOut = false;
    std::optional<GeoPosition> lastKnown;
    bool settingsOpen = true;

    int serviceChecks = 0;
    int permissionRequests = 0;
    QList<LocationAccuracy> positionRequests;
    QList<std::chrono::milliseconds> timeLimits;
    int lastKnownRequests = 0;
    int settingsRequests = 0;
};

} // namespace ql::platform
