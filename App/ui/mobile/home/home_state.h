#pragma once

// The session's organisation settings as the home page, the tiles and the navigation read them. The
// selected tab is navigation state (router/navigation_state.h).

#include "core/http_client/session_providers.h"

namespace ql::home {

/// The organisation settings the session holds, or none (the session's own provider).
using session::sessionOrgSettingsProvider;

} // namespace ql::home
