#pragma once

#include "kernel/providers/provider.h"

#include <QDateTime>
#include <QString>
#include <QtPlugin>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace ql::platform {

/// A position from the geolocation service, in degrees.
struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    QDateTime timestamp;
};

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

/// "LocationPermission.whileInUse".
QString locationPermissionName(LocationPermission permission);

/// High accuracy uses satellite methods, low accuracy the others.
enum class LocationAccuracy { high, low };

/// The device's geolocation service.
class Geolocation {
public:
    virtual ~Geolocation() = default;

    /// Whether the device has a position source at all.
    virtual QCoro::Task<bool> isLocationServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    /// The current position; fails with `TimeoutException` when none came within `timeLimit`, with
    /// `Exception` when the source reported an error.
    virtual QCoro::Task<GeoPosition> getCurrentPosition(LocationAccuracy accuracy, std::chrono::milliseconds timeLimit) = 0;
    /// The last position the service knows of, or none.
    virtual QCoro::Task<std::optional<GeoPosition>> getLastKnownPosition() = 0;
    /// Opens the system's location settings; true when they were opened.
    virtual QCoro::Task<bool> openAppSettings() = 0;
};

/// Makes the geolocation over Qt Positioning: the interface of the plug-in that holds it.
class GeolocationMaker {
public:
    virtual ~GeolocationMaker() = default;
    virtual std::shared_ptr<Geolocation> makeGeolocation() = 0;
};

/// The geolocation over Qt Positioning from its plug-in (loaded now if need be). Without the plug-in, a
/// device without position source (location services off).
std::shared_ptr<Geolocation> makeSystemGeolocation();

/// The device's geolocation service (the Qt Positioning stand-in), its plug-in loaded at the first call
/// of any of its methods; tests override it with `FakeGeolocation`.
extern const Provider<std::shared_ptr<Geolocation>> geolocationPlatformProvider;

} // namespace ql::platform

#define QlGeolocationMaker_iid "org.quillorane.GeolocationMaker/1"
Q_DECLARE_INTERFACE(ql::platform::GeolocationMaker, QlGeolocationMaker_iid)
