#pragma once

// The one-shot position of the device for the rest of the app, and the thin wrapper over the
// geolocation service that it uses.

#include "kernel/providers/provider.h"
#include "platform/geolocation/geolocation.h"
#include "ql_maps/ql_lat_lng.h"
#include "ql_maps/ql_location.h"

#include <QObject>

#include <functional>
#include <optional>

namespace ql::location {

/// The geolocation service with the app's time limit of 5 s and fallback from high to low accuracy.
class GeolocationProvider {
public:
    explicit GeolocationProvider(Ref ref) : m_ref(std::move(ref)) {}
    /// High accuracy; after a failure (logged as a warning) low accuracy, whose failure reaches the caller.
    QCoro::Task<platform::GeoPosition> getCurrentPosition();
    QCoro::Task<std::optional<platform::GeoPosition>> getLastPosition();

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<GeolocationProvider>> geolocationProvider;

/// Shows the location dialog and completes with true when the member's last press of "Open settings"
/// opened the system settings. Installed by the screens; without one no dialog is shown (false).
using LocationDialogPresenter = std::function<QCoro::Task<bool>()>;
extern const Provider<LocationDialogPresenter> locationDialogPresenterProvider;

/// The one-shot position facade: every failure becomes an absent position, logged under "QlLocation".
class QlLocation {
public:
    explicit QlLocation(Ref ref) : m_ref(std::move(ref)) {}

    /// None when location services are off or no position could be had.
    QCoro::Task<std::optional<maps::QLLatLng>> requestCurrentLatLong();
    /// As above; without a position the location dialog is shown, and when the member opened the
    /// settings from it one more attempt is made.
    QCoro::Task<std::optional<maps::QLLatLng>> requestCurrentLatLongWithManualPermissionPrompt();
    /// The current position reverse-geocoded (location services are not asked first); a failure of the
    /// reverse geocoding reaches the caller.
    QCoro::Task<std::optional<maps::QLLocation>> getLocation();
    /// Location services off, or the permission denied (also forever). Requests nothing.
    QCoro::Task<bool> shouldPopupUserSetting();

private:
    QCoro::Task<std::optional<platform::GeoPosition>> positionWithPermission();

    Ref m_ref;
};

extern const Provider<std::shared_ptr<QlLocation>> qlLocationProvider;

} // namespace ql::location
