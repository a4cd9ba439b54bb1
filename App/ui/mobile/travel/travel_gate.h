#pragma once

#include "kernel/providers/provider.h"

#include <QString>

namespace ql::session {
class SessionManager;
}

namespace ql::travel {

/// The travel gate: true when the organisation's travel switch ("enableWayfenda") is on and the member
/// has at least one itinerary. Switch off or no settings: false without a request. A failed count is
/// logged as a warning under "TravelProvider" and gives false. Rebuilt when the session's organisation
/// settings change; disposed when nothing watches it.
extern const FutureProvider<bool> organizationEnabledWayfendaProvider;

/// The individual account id of the session's current account; empty without one or without its
/// authorization.
QString travelIndividualAccountId(const session::SessionManager& session);

} // namespace ql::travel
