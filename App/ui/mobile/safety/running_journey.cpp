#include "ui/mobile/safety/running_journey.h"

#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/safety_navigation.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

QCoro::Task<void> showRunningEscortline(Ref ref)
{
    if (!ref.notifier(escortlineActiveProvider)->isRunning())
        co_return;
    if (ref.read(router::appRouterProvider)->location() == u"/safety/escortline_active"_s)
        co_return;
    co_await gotoRunningEscortline(ref);
}

} // namespace

const Provider<OpenRunningEscortline> openRunningEscortlineProvider(
    "openRunningEscortlineProvider", [](Ref&) -> OpenRunningEscortline { return &showRunningEscortline; });

QCoro::Task<void> openRunningEscortline(Ref ref, bool delayed)
{
    if (delayed)
        co_await ref.read(clockProvider)->sleep(kRunningEscortlineDelay);
    const OpenRunningEscortline open = ref.read(openRunningEscortlineProvider);
    co_await open(ref);
}

} // namespace ql::safety
