#pragma once

#include "core/device_management/device_management.h"
#include "core/device_management/managed_app_configuration.h"
#include "kernel/providers/ref.h"

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::channels {
class BinaryMessenger;
}

namespace ql::device_management {

/// The managed values in memory and the typed reads of them. The values are a JSON object in load
/// order; absent until they have been loaded.
class LiveDeviceManagementBase : public DeviceManagement {
public:
    explicit LiveDeviceManagementBase(Ref ref);

    std::optional<QString> getStringValue(const QString& key) const override;
    std::optional<bool> getBooleanValue(const QString& key) const override;
    std::optional<qint64> getIntValue() const override;

    /// The loaded values; none before loading.
    const std::optional<nlohmann::ordered_json>& values() const { return m_values; }

protected:
    /// The value under `key`; none when absent or null. Throws before loading.
    const nlohmann::ordered_json* find(const QString& key) const;

    std::optional<nlohmann::ordered_json> m_values;
    Ref m_ref;
};

/// Loads the managed values from the managed application configuration and then the user-defaults
/// store (whose known keys win), logs them with secrets masked and reports each key to analytics.
class LiveDeviceManagement : public LiveDeviceManagementBase {
public:
    /// `messenger` carries the user-defaults channel (nullptr: the messenger the host gave App).
    explicit LiveDeviceManagement(Ref ref,
                                  std::shared_ptr<ManagedAppConfiguration> managed = std::make_shared<ManagedFileConfiguration>(),
                                  channels::BinaryMessenger* messenger = nullptr);

    /// Loads the values anew; called once per start-up attempt. A failure to read the managed
    /// configuration leaves the values empty and is passed on.
    QCoro::Task<void> configureDeviceManagement();

    /// Merges the known keys of the user-defaults store into the values. Never fails: a failing store
    /// is logged and the values stay as they were.
    QCoro::Task<void> loadValuesConfigurationProfiles();

    /// Reports every loaded key to analytics, without waiting for the reports.
    QCoro::Task<void> sendItemsToAnalytics();

    /// Sets the user property "mdm_<key>" to "loaded" and logs the event "mdm_<key>" in the background;
    /// a failure is logged.
    static void sendItemToAnalytics(QString key);

    /// "key:value," for each value in order; the password, the duress code and unknown keys as "****".
    QString loadedEntriesText() const;

private:
    std::shared_ptr<ManagedAppConfiguration> m_managed;
    channels::BinaryMessenger* m_messenger;
};

} // namespace ql::device_management
