#pragma once

// The selected home tab and the session's organisation settings, read by the home page, the tiles,
// the settings list, the calendar page and the travel gate.

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <optional>

namespace ql::home {

/// The selected tab of the home page: 0 Home, 1 Comms, 2 Settings. Starts at 0 and lives for the whole
/// run (sign-outs included).
extern const StateProvider<int> homeTabProvider;

/// The organisation settings the session holds, or none. Rebuilt on every notification of the session,
/// so a watcher sees newly stored settings without an invalidation.
extern const Provider<std::optional<rest::QLOrganizationSettingsDto>> sessionOrgSettingsProvider;

} // namespace ql::home
