/*
 * Supplies the geolocation service and puts off loading its plug-in until a call needs it. The
 * provider hands out a LoadedAtFirstUse, which forwards calls to a service obtained once from
 * makeSystemGeolocation(). That function asks the plug-in for the service, or falls back to
 * NoGeolocation, so callers use one interface in either case.
 */
#include "platform/geolocation/geolocation.h"

#include "kernel/errors.h"
#include "kernel/own_plugins.h"

using namespace Qt::StringLiterals;

namespace ql::platform {

QString locationPermissionName(LocationPermission permission)
{
    switch (permission) {
    case LocationPermission::denied:
        return QStringLiteral("LocationPermission.denied");
    case LocationPermission::deniedForever:
        return QStringLiteral("LocationPermission.deniedForever");
    case LocationPermission::whileInUse:
        return QStringLiteral("LocationPermission.whileInUse");
    case LocationPermission::always:
        return QStringLiteral("LocationPermission.always");
    case LocationPermission::unableToDetermine:
        // Shares the return after the switch, so a value outside the enumerators also gets a name.
        break;
    }
    return QStringLiteral("LocationPermission.unableToDetermine");
}

namespace {

/// The device when the geolocation plug-in is missing: no position source.
class NoGeolocation final : public Geolocation {
public:
    // Callers that check the service first learn here that no position can be had.
    QCoro::Task<bool> isLocationServiceEnabled() override { co_return false; }
    // Reads as granted, so a missing plug-in shows up as a disabled service and not as a refusal
    // by the user.
    QCoro::Task<LocationPermission> checkPermission() override { co_return LocationPermission::whileInUse; }
    QCoro::Task<LocationPermission> requestPermission() override { co_return LocationPermission::whileInUse; }
    QCoro::Task<GeoPosition> getCurrentPosition(LocationAccuracy, std::chrono::milliseconds) override
    {
        // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller
        // when it awaits.
        throw Exception("No position source on this device");
        // Never reached, but a co_return is what makes this function a coroutine. Without it the
        // exception would leave the call itself instead of the task.
        co_return GeoPosition {};
    }
    QCoro::Task<std::optional<GeoPosition>> getLastKnownPosition() override { co_return std::nullopt; }
    QCoro::Task<bool> openAppSettings() override { co_return false; }
};

/// The system's geolocation, made from its plug-in at the first call.
class LoadedAtFirstUse final : public Geolocation {
public:
    // The forwarding methods are not coroutines: they return the service's own task, and anything
    // thrown while the service is being made leaves the call directly.
    QCoro::Task<bool> isLocationServiceEnabled() override { return system().isLocationServiceEnabled(); }
    QCoro::Task<LocationPermission> checkPermission() override { return system().checkPermission(); }
    QCoro::Task<LocationPermission> requestPermission() override { return system().requestPermission(); }
    QCoro::Task<GeoPosition> getCurrentPosition(LocationAccuracy accuracy, std::chrono::milliseconds timeLimit) override
    {
        return system().getCurrentPosition(accuracy, timeLimit);
    }
    QCoro::Task<std::optional<GeoPosition>> getLastKnownPosition() override { return system().getLastKnownPosition(); }
    QCoro::Task<bool> openAppSettings() override { return system().openAppSettings(); }

private:
    Geolocation& system()
    {
        // The first result is kept, even when it is the fallback, so this object does not look for
        // a missing plug-in again. There is no lock, so first calls must not run at the same time
        // on several threads.
        if (!m_system)
            m_system = makeSystemGeolocation();
        return *m_system;
    }

    std::shared_ptr<Geolocation> m_system;
};

} // namespace

std::shared_ptr<Geolocation> makeSystemGeolocation()
{
    // A null maker means that the plug-in could not be had; it selects the fallback instead of
    // raising an error.
    if (auto* maker = loadOwnPlugin<GeolocationMaker>(u"ql_geolocation_plugin"_s))
        return maker->makeGeolocation();
    return std::make_shared<NoGeolocation>();
}

const Provider<std::shared_ptr<Geolocation>> geolocationPlatformProvider("geolocationPlatformProvider",
                                                                         [](Ref&) -> std::shared_ptr<Geolocation> {
                                                                             // Reading the provider loads nothing yet; the cost
                                                                             // comes with the first geolocation call.
                                                                             return std::make_shared<LoadedAtFirstUse>();
                                                                         });

} // namespace ql::platform
