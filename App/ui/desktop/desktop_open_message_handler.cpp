#include "ui/desktop/desktop_open_message_handler.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/desktop/desktop_manager.h"

using namespace Qt::StringLiterals;

namespace ql::desktop {

namespace {
const QString kOpenerHome = u"/home"_s;
} // namespace

QCoro::Task<void> DesktopOpenMessageHandler::open(QString messageId, alerts::OpenOptions options)
{
    const Ref ref = m_ref;
    const auto router = ref.read(router::appRouterProvider);
    const auto window = ref.read(desktopManagerProvider);
    const QString location = router->location();
    if (location != kOpenerHome) {
        if (location.startsWith(u"/emergency"_s))
            co_await window->resetWindowSize();
        co_await router->go(kOpenerHome);
    }
    if (options.imminentThreat) {
        co_await router->push(u"/emergency/"_s + messageId);
        co_await window->setWindowFullScreen();
        co_return;
    }
    co_await window->bringToFront();
    // The inbox road runs on its own; the opener's caller does not wait for the inbox. Its own step to
    // "/home" finds the home page shown and leaves it as it is.
    spawn(OpenMessageHandler::open(std::move(messageId), std::move(options)));
}

} // namespace ql::desktop
