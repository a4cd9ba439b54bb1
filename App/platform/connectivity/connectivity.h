#pragma once

#include "kernel/providers/provider.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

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
    /// Calls `listener` with the new kinds whenever the system reports a change, until the returned
    /// handle is dropped. Without a change source nothing is ever reported.
    virtual std::shared_ptr<void> listen(std::function<void(QStringList)> listener)
    {
        Q_UNUSED(listener);
        return {};
    }
};

/// The system's network state through QNetworkInformation.
class NetworkInformationConnectivity final : public Connectivity {
public:
    bool hasNetworkConnection() override;
    QStringList connectivityKinds() override;
    std::shared_ptr<void> listen(std::function<void(QStringList)> listener) override;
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
    std::shared_ptr<void> listen(std::function<void(QStringList)> listener) override
    {
        auto held = std::make_shared<std::function<void(QStringList)>>(std::move(listener));
        m_listeners.push_back(held);
        return held;
    }
    /// Sets the kinds and reports them as a change to every listener.
    void report(const QStringList& next)
    {
        kinds = next;
        connected = !next.contains(QStringLiteral("none"));
        for (const auto& weak : m_listeners) {
            if (auto listener = weak.lock())
                (*listener)(next);
        }
    }
    bool connected;
    /// The kinds reported; empty: "wifi" when connected, else "none".
    QStringList kinds;
    int checks = 0;

private:
    std::vector<std::weak_ptr<std::function<void(QStringList)>>> m_listeners;
};

/// The process's connectivity source; tests override it with a FakeConnectivity.
inline const Provider<std::shared_ptr<Connectivity>>
    connectivityProvider("connectivityProvider", [](Ref&) -> std::shared_ptr<Connectivity> {
        return std::make_shared<NetworkInformationConnectivity>();
    });

} // namespace ql::platform
