/*
 * Brings the member back to a running journey at most once: the journey notifier is asked first,
 * then the router's location, so a repeated request leaves an open journey page alone.
 */
#include "ui/mobile/safety/running_journey.h"

#include "kernel/providers/provider_container.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_navigation.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

QCoro::Task<void> showRunningEscortline(Ref ref)
{
    if (!ref.notifier(escortlineActiveProvider)->isRunning())
        co_return;
    if (ref.read(router::appRouterProvider)->location() == u"/safety/escortline_active"_s)
        co_return;
    co_await gotoRunningEscortline(ref);
}

} // namespace ql::safety
