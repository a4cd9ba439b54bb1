/*
 * Plays back the answers a test has put in the public fields and records most of what was asked.
 * Nothing waits: a time-out is thrown without any delay.
 */
#include "platform/geolocation/fake_geolocation.h"

#include "kernel/errors.h"

namespace ql::platform {

QCoro::Task<bool> FakeGeolocation::isLocationServiceEnabled()
{
    ++serviceChecks;
    co_return servicesEnabled;
}

QCoro::Task<LocationPermission> FakeGeolocation::checkPermission()
{
    co_return permission;
}

QCoro::Task<LocationPermission> FakeGeolocation::requestPermission()
{
    ++permissionRequests;
    // The new state is stored, so a later checkPermission() gives it too.
    if (permissionAfterRequest)
        permission = *permissionAfterRequest;
    co_return permission;
}

QCoro::Task<GeoPosition> FakeGeolocation::getCurrentPosition(LocationAccuracy accuracy, std::chrono::milliseconds timeLimit)
{
    // Recorded before the outcome is decided, so requests that time out are listed as well, with
    // accuracy and limit at the same index.
    positionRequests.append(accuracy);
    timeLimits.append(timeLimit);
    // Any accuracy but high follows the low switch. With only highAccuracyTimesOut set and a
    // position given, a high request throws and a low one is answered.
    const bool timesOut = accuracy == LocationAccuracy::high ? highAccuracyTimesOut : lowAccuracyTimesOut;
    if (timesOut || !position)
        throw TimeoutException("No position within the time limit");
    const GeoPosition answer = *position;
    co_return answer;
}

QCoro::Task<std::optional<GeoPosition>> FakeGeolocation::getLastKnownPosition()
{
    ++lastKnownRequests;
    const std::optional<GeoPosition> answer = lastKnown;
    co_return answer;
}

QCoro::Task<bool> FakeGeolocation::openAppSettings()
{
    ++settingsRequests;
    co_return settingsOpen;
}

} // namespace ql::platform
