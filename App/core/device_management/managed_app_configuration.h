#pragma once

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

namespace ql::device_management {

/// The system's managed application configuration: the values an organisation sets for the application.
class ManagedAppConfiguration {
public:
    virtual ~ManagedAppConfiguration() = default;

    /// A JSON object of key to value, in the configuration's order; an empty object when nothing is managed.
    virtual QCoro::Task<nlohmann::ordered_json> getManagedConfiguration() = 0;
};

/// The managed configuration on Linux: the root-owned managed file that also overlays the user defaults.
/// A file that is missing, not owned by root, writable by group or others, or not a JSON object counts
/// as nothing managed.
class ManagedFileConfiguration final : public ManagedAppConfiguration {
public:
    QCoro::Task<nlohmann::ordered_json> getManagedConfiguration() override;
};

} // namespace ql::device_management
