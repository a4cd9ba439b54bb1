/*
 * Fetches the device's position once, on request, and turns it into coordinates or a place.
 * GeolocationProvider makes the timed attempts, and QlLocation wraps them with the permission
 * check, the fallback to the last known position and the logging. Coordinate requests first ask
 * whether location services are on, then go through positionWithPermission, which getLocation uses
 * directly. The variant with a dialog runs the same request a second time after the settings were
 * opened.
 */
#include "core/location/ql_location.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_maps/location_utils.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql::location {

namespace {
const QString kTag = u"QlLocation"_s;
// Applies to each attempt separately, so a high-accuracy try that runs out followed by a
// low-accuracy one can take about 5 + 5 = 10 seconds.
constexpr std::chrono::milliseconds kTimeLimit = 5000ms;
} // namespace

QCoro::Task<platform::GeoPosition> GeolocationProvider::getCurrentPosition()
{
    const auto geolocation = m_ref.read(platform::geolocationPlatformProvider);
    std::exception_ptr highFailure;
    try {
        co_return co_await geolocation->getCurrentPosition(platform::LocationAccuracy::high, kTimeLimit);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the failure is kept here and the
        // second attempt is made after the handler ends.
        highFailure = std::current_exception();
    }
    Log::w(u"GeolocationProvider"_s, u"Failed to get current position with high accuracy, trying low accuracy."_s, highFailure);
    co_return co_await geolocation->getCurrentPosition(platform::LocationAccuracy::low, kTimeLimit);
}

QCoro::Task<std::optional<platform::GeoPosition>> GeolocationProvider::getLastPosition()
{
    const auto geolocation = m_ref.read(platform::geolocationPlatformProvider);
    co_return co_await geolocation->getLastKnownPosition();
}

const Provider<std::shared_ptr<GeolocationProvider>> geolocationProvider("geolocationProvider", [](Ref& ref) {
    return std::make_shared<GeolocationProvider>(ref);
});

const Provider<LocationDialogPresenter> locationDialogPresenterProvider("locationDialogPresenterProvider",
                                                                        [](Ref&) -> LocationDialogPresenter {
                                                                            // The default answers false, which makes the
                                                                            // prompting request end without a second attempt.
                                                                            return []() -> QCoro::Task<bool> { co_return false; };
                                                                        });

// Tries the current position, then the last known one, and gives none when both fail. The inner
// handlers cover those two steps; the outer one covers the permission calls and the provider
// reads, so a failure there also ends as an absent position.
QCoro::Task<std::optional<platform::GeoPosition>> QlLocation::positionWithPermission()
{
    using platform::LocationPermission;
    try {
        const auto geolocation = m_ref.read(platform::geolocationPlatformProvider);
        LocationPermission permission = co_await geolocation->checkPermission();
        Log::d(kTag, u"Geolocation Permission "_s + platform::locationPermissionName(permission));
        // Just the plain denied state leads to a request. A permission denied forever skips it and
        // is turned away by the next check, as is a request the member declines.
        if (permission == LocationPermission::denied)
            permission = co_await geolocation->requestPermission();
        if (permission != LocationPermission::whileInUse && permission != LocationPermission::always)
            co_return std::nullopt;
        const auto provider = m_ref.read(geolocationProvider);
        std::exception_ptr currentFailure;
        try {
            co_return co_await provider->getCurrentPosition();
        } catch (...) {
            currentFailure = std::current_exception();
        }
        Log::w(kTag, u"Failed to get device location when permission was granted, trying again."_s, currentFailure);
        try {
            // This may itself be empty without failing, when the platform knows no earlier
            // position; the caller then gets none, with no error logged.
            co_return co_await provider->getLastPosition();
        } catch (...) {
            Log::e(kTag, u"Failed to get location after retry when location permission was granted."_s, std::current_exception());
        }
        co_return std::nullopt;
    } catch (...) {
        Log::e(kTag, u"Failed to get the location from the geolocation service"_s, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<maps::QLLatLng>> QlLocation::requestCurrentLatLong()
{
    try {
        const auto geolocation = m_ref.read(platform::geolocationPlatformProvider);
        const bool enabled = co_await geolocation->isLocationServiceEnabled();
        // Checked before the permission, so that no permission request appears while location
        // services are off.
        if (!enabled)
            co_return std::nullopt;
        const std::optional<platform::GeoPosition> position = co_await positionWithPermission();
        if (position)
            co_return maps::QLLatLng(position->latitude, position->longitude);
    } catch (...) {
        Log::w(kTag, u"Failed to get current location"_s, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<maps::QLLatLng>> QlLocation::requestCurrentLatLongWithManualPermissionPrompt()
{
    const std::optional<maps::QLLatLng> position = co_await requestCurrentLatLong();
    if (position)
        co_return position;
    const LocationDialogPresenter present = m_ref.read(locationDialogPresenterProvider);
    const bool settingsOpened = co_await present();
    if (!settingsOpened)
        co_return std::nullopt;
    // Runs the whole check again, because the member may have changed the service or the
    // permission in the settings. The dialog is not shown a second time.
    co_return co_await requestCurrentLatLong();
}

QCoro::Task<std::optional<maps::QLLocation>> QlLocation::getLocation()
{
    const std::optional<platform::GeoPosition> position = co_await positionWithPermission();
    if (!position)
        co_return std::nullopt;
    // The coordinates pass through QLLatLng first, so the geocoder is asked with the values that
    // type returns and not with the raw ones.
    const maps::QLLatLng clamped(position->latitude, position->longitude);
    co_return co_await maps::LocationUtils::reverseGeocodePosition(clamped.latitude(), clamped.longitude());
}

QCoro::Task<bool> QlLocation::shouldPopupUserSetting()
{
    using platform::LocationPermission;
    const auto geolocation = m_ref.read(platform::geolocationPlatformProvider);
    const bool enabled = co_await geolocation->isLocationServiceEnabled();
    // With services off the answer is true whatever the permission, so the permission is not
    // looked at.
    if (!enabled)
        co_return true;
    const LocationPermission permission = co_await geolocation->checkPermission();
    co_return permission == LocationPermission::denied || permission == LocationPermission::deniedForever;
}

const Provider<std::shared_ptr<QlLocation>> qlLocationProvider("qlLocationProvider",
                                                               [](Ref& ref) { return std::make_shared<QlLocation>(ref); });

} // namespace ql::location
