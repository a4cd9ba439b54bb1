#pragma once

#include "kernel/providers/provider.h"

#include <QString>

namespace ql::session {
class SessionManager;
}

namespace ql::travel {

/// What the travel gate's answer depends on: the organisation's travel switch and the member's account id.
struct TravelGateInput {
    bool switchOn = false;
    QString accountId;
    bool operator==(const TravelGateInput&) const = default;
};

/// The travel gate: true when the organisation's travel switch ("enableWayfenda") is on and the member
/// has at least one itinerary. Switch off or no settings: false without a request. A failed count is
/// logged as a warning under "TravelProvider" and gives false. Rebuilt when the session's organisation
/// settings change the switch or the session's account changes (settings stored again unchanged ask for
/// no new count); disposed when nothing watches it.
extern const FutureProvider<bool> organizationEnabledWayfendaProvider;

/// The individual account id of the session's current account; empty without one or without its
/// authorization.
QString travelIndividualAccountId(const session::SessionManager& session);

} // namespace ql::travel
