#pragma once

// The small records the session keeps in its key-value storage.

#include "kernel/json/record.h"

namespace ql::session {

/// An organisation's id and name, kept for every organisation the member signed in to. Reading takes
/// any JSON number for "id" by its integer part.
struct OrganizationInformation {
    std::optional<qint64> id;
    std::optional<QString> name;
    QL_RECORD(OrganizationInformation);
};

/// The member's advanced support settings.
struct AdvancedSettings {
    bool enabled = false;
    bool fastPollingEnabled = false;
    QL_RECORD(AdvancedSettings);
};

} // namespace ql::session
