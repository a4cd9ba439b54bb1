/*
 * Answers from Qt's QNetworkInformation singleton. Each method loads the default backend itself if
 * none is there yet, so they can be called in any order. When none loads, the state counts as a
 * possible connection and no changes are reported.
 */
#include "platform/connectivity/connectivity.h"

#include <QNetworkInformation>

namespace ql::platform {

bool NetworkInformationConnectivity::hasNetworkConnection()
{
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return true; // no backend: the state is unknown, so try
    // Only Disconnected counts as offline. Unknown, local and site reachability pass as well, so
    // true does not promise that the internet can be reached.
    const auto reachability = QNetworkInformation::instance()->reachability();
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

QStringList NetworkInformationConnectivity::connectivityKinds()
{
    using Medium = QNetworkInformation::TransportMedium;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return {QStringLiteral("other")}; // no backend: a connection of unknown kind may exist
    const QNetworkInformation* information = QNetworkInformation::instance();
    // Tested before the medium, so a medium that is still reported cannot hide a lost network.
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

std::shared_ptr<void> NetworkInformationConnectivity::listen(std::function<void(QStringList)> listener)
{
    // The handle is empty here, so callers must not take a null handle for an error.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return {};
    // The context object ends both connections when the handle goes.
    auto context = std::make_shared<QObject>();
    // Asks afresh through a temporary object, as the class has no state; the subscription
    // therefore does not depend on this object living on. One change may fire both signals, so a
    // listener can get the same kinds twice.
    const auto report = [listener] { listener(NetworkInformationConnectivity().connectivityKinds()); };
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context.get(), report);
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::transportMediumChanged, context.get(), report);
    return context;
}

} // namespace ql::platform
