#include "platform/geolocation/geolocation.h"

#include "platform/geolocation/qt_geolocation.h"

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
        break;
    }
    return QStringLiteral("LocationPermission.unableToDetermine");
}

const Provider<std::shared_ptr<Geolocation>> geolocationPlatformProvider("geolocationPlatformProvider",
                                                                         [](Ref&) -> std::shared_ptr<Geolocation> {
                                                                             return std::make_shared<QtGeolocation>();
                                                                         });

} // namespace ql::platform
