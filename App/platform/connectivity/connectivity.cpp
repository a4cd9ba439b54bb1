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

QStringList NetworkInformationConnectivity::connectivityKinds()
{
    using Medium = QNetworkInformation::TransportMedium;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return {QStringLiteral("other")}; // no backend: a connection of unknown kind may exist
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (information->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {QStringLiteral("none")};
    switch (information->transportMedium()) {
    case Medium::Ethernet:
        return {QStringLiteral("ethernet")};
    case Medium::WiFi:
        return {QStringLiteral("wifi")};
    case Medium::Cellular:
        return {QStringLiteral("mobile")};
    case Medium::Bluetooth:
        return {QStringLiteral("bluetooth")};
    case Medium::Unknown:
        break;
    }
    return {QStringLiteral("other")};
}

} // namespace ql::platform
