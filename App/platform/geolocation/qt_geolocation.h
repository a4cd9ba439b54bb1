#pragma once

#include "platform/geolocation/geolocation.h"

#include <functional>

class QGeoPositionInfoSource;

namespace ql::platform {

/// Geolocation over Qt Positioning. Qt has no location permission: a source that reported an access
/// error counts as denied forever, any other source as allowed while in use; without a source (or one
/// without positioning methods) location services are off. Each request uses a source of its own,
/// with a timer of ours beside the source's own time-out (a plug-in may never answer).
class QtGeolocation final : public Geolocation {
public:
    using SourceFactory = std::function<QGeoPositionInfoSource*()>;

    /// `factory` makes a new source (none when there is none); by default the system's.
    explicit QtGeolocation(SourceFactory factory = defaultSourceFactory());

    /// The system's default source. Builds with test hooks replay the NMEA file named by
    /// QUILLORANE_NMEA_FILE instead, when it is set.
    static SourceFactory defaultSourceFactory();

    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> getCurrentPosition(LocationAccuracy accuracy, std::chrono::milliseconds timeLimit) override;
    QCoro::Task<std::optional<GeoPosition>> getLastKnownPosition() override;
    /// Starts "gnome-control-center location" where it exists.
    QCoro::Task<bool> openAppSettings() override;

private:
    SourceFactory m_factory;
    std::optional<GeoPosition> m_last;
    bool m_accessDenied = false;
};

} // namespace ql::platform
