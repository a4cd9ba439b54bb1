#include "platform/connectivity/connectivity.h"

#include <QNetworkInformation>

namespace ql::platform {

bool NetworkInformationConnectivity::hasNetworkConnection()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true; // no backend: the state is unknown, so try
    const auto reachability = QNetworkInformation::instance()->reachability();
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace ql::platform
