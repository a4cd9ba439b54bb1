#pragma once

#include "kernel/providers/provider.h"

namespace ql::travel {

/// The travel gate: whether the member is offered travel. Checking the organisation's switch and the
/// member's itineraries arrives with the travel pages; until then travel is not offered.
/// Disposed when nothing watches it.
extern const FutureProvider<bool> organizationEnabledWayfendaProvider;

} // namespace ql::travel
