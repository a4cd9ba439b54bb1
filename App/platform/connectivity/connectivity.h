#pragma once

#include "kernel/providers/provider.h"

#include <QStringList>

#include <memory>

namespace ql::platform {

/// Whether the system has any network connection.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    /// True unless the system reports no usable network (an unknown state counts as connected).
    virtual bool hasNetworkConnection() = 0;
    /// The kinds of the current connections, by name: "wifi", "ethernet", "mobile", "bluetooth",
    /// "vpn", "other"; ["none"] when the system reports no network.
    virtual QStringList connectivityKinds() = 0;
};

/// The system's network state through QNetworkInformation.
class NetworkInformationConnectivity final : public Connectivity {
public:
    bool hasNetworkConnection() override;
    QStringList connectivityKinds() override;
};

/// A connectivity state set by the test.
class FakeConnectivity final : public Connectivity {
public:
    explicit FakeConnectivity(bool connected = true) : connected(connected) {}
    bool hasNetworkConnection() override
    {
        ++checks;
        return connected;
    }
    QStringList connectivityKinds() override
    {
        if (!kinds.isEmpty())
            return kinds;
        return {connected ? QStringLiteral("wifi") : QStringLiteral("none")};
    }
    bool connected;
    /// The kinds reported; empty: "wifi" when connected, else "none".
    QStringList kinds;
    int checks = 0;
};

/// The process's connectivity source; tests override it with a FakeConnectivity.
inline const Provider<std::shared_ptr<Connectivity>> connectivityProvider(
    "connectivityProvider", [](Ref&) -> std::shared_ptr<Connectivity> {
        return std::make_shared<NetworkInformationConnectivity>();
    });

} // namespace ql::platform
