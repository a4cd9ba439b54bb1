#include "ui/mobile/travel/travel_gate.h"

namespace ql::travel {

const FutureProvider<bool> organizationEnabledWayfendaProvider(
    "organizationEnabledWayfendaProvider", [](Ref) -> QCoro::Task<bool> { co_return false; }, Lifetime::AutoDispose);

} // namespace ql::travel
