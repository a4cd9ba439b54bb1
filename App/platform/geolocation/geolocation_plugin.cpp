// The geolocation plug-in: the geolocation over Qt Positioning, loaded at the first position asked for.
#include "platform/geolocation/qt_geolocation.h"

#include <QObject>

namespace ql::platform {

class QtGeolocationMaker final : public QObject, public GeolocationMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QlGeolocationMaker_iid)
    Q_INTERFACES(ql::platform::GeolocationMaker)

public:
    std::shared_ptr<Geolocation> makeGeolocation() override { return std::make_shared<QtGeolocation>(); }
};

} // namespace ql::platform

#include "geolocation_plugin.moc"
