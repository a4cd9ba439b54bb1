#pragma once

// The selected home tab and the session's organisation settings, read by the home page, the tiles,
// the settings list, the calendar page and the travel gate.

#include "core/http_client/session_providers.h"
#include "kernel/providers/provider.h"

namespace ql::home {

/// The selected tab of the home page: 0 Home, 1 Comms, 2 Settings. Starts at 0 and lives for the whole
/// run (sign-outs included).
extern const StateProvider<int> homeTabProvider;

/// The organisation settings the session holds, or none (the session's own provider).
using session::sessionOrgSettingsProvider;

} // namespace ql::home
