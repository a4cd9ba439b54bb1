#pragma once

#include "kernel/providers/provider.h"

#include <memory>

namespace ql::platform {

/// Whether the system has any network connection.
class Connectivity {
public:
    virtual ~Connectivity() = default;
    /// True unless the system reports no usable network (an unknown state counts as connected).
    virtual bool hasNetworkConnection() = 0;
};

/// The system's network state through QNetworkInformation.
class NetworkInformationConnectivity final : public Connectivity {
public:
    bool hasNetworkConnection() override;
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
    bool connected;
    int checks = 0;
};

/// The process's connectivity source; tests override it with a FakeConnectivity.
inline const Provider<std::shared_ptr<Connectivity>> connectivityProvider(
    "connectivityProvider", [](Ref&) -> std::shared_ptr<Connectivity> {
        return std::make_shared<NetworkInformationConnectivity>();
    });

} // namespace ql::platform
