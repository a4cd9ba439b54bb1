#include "startup/desktop_open_message_handler.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/message_list.h"

using namespace Qt::StringLiterals;

namespace ql::desktop {

namespace {
const QString kOpenerHome = u"/home"_s;
} // namespace

QCoro::Task<void> DesktopOpenMessageHandler::open(QString messageId, alerts::OpenOptions options)
{
    const Ref ref = m_ref;
    Log::d(u"OpenMessageHandler"_s, u"open: "_s + messageId);
    const auto router = ref.read(router::appRouterProvider);
    const auto window = ref.read(desktopManagerProvider);
    const QString location = router->location();
    if (location.startsWith(u"/emergency"_s))
        co_await window->resetWindowSize();
    if (options.imminentThreat) {
        if (location != kOpenerHome)
            co_await router->go(kOpenerHome);
        co_await router->push(u"/emergency/"_s + messageId);
        co_await window->setWindowFullScreen();
        co_return;
    }
    // The window first (shown, raised, also from the tray), then one step to "/home": the home page at
    // the bottom of the stack stays, the pages above it go.
    auto above = pagesAboveHome();
    co_await window->bringToFront();
    co_await router->go(kOpenerHome);
    selectInInbox(messageId, options, std::move(above));
    // The caller does not wait for the inbox.
    spawn(ref.notifier(alerts::messageListProvider)->refreshMessages());
}

} // namespace ql::desktop
