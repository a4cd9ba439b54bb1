/*
 * Decides whether the window shows once the start has its first location, and where a tray choice
 * leads.
 */
#include "app/shell_rules.h"

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"
#include "platform/tray/tray_service.h"
#include "router/app_router.h"
#include "router/router_providers.h"

using namespace Qt::StringLiterals;

namespace ql::app {

bool showWindowAfterInitialUrl(bool hasCurrentAccount, bool forceStartInTray, bool trayAvailable)
{
    // Without a tray the result is true whatever the other flags say. With one, only a signed-out
    // start not forced into the tray shows the window: no account, forced, tray available gives
    // false.
    return !trayAvailable || (!hasCurrentAccount && !forceStartInTray);
}

namespace {

template<typename Reader>
bool currentAccountOf(Reader& reader)
{
    const auto session = reader.read(session::sessionManagerProvider);
    // A provider without a value, or with a null session, counts as no account; the order of the
    // checks keeps the null from being dereferenced.
    return session.hasValue() && session.value() && session.value()->currentAccount().has_value();
}

} // namespace

bool hasCurrentAccount(ProviderContainer& container)
{
    return currentAccountOf(container);
}

void afterInitialUrlSet(Ref ref)
{
    const bool forceStartInTray = ref.read(device_management::deviceManagementProvider)->forceStartInTray();
    const bool trayAvailable = ref.read(platform::trayServiceProvider)->isAvailable();
    if (showWindowAfterInitialUrl(currentAccountOf(ref), forceStartInTray, trayAvailable))
        ref.read(desktop::desktopManagerProvider)->show();
}

QCoro::Task<void> handleTrayNavigation(std::shared_ptr<router::AppRouter> router, bool hasCurrentAccount, bool fromTray,
                                       desktop::TrayNavigationType type)
{
    const QString location = router->location();
    // An emergency page or a running SOS is never navigated away from by the tray.
    if (location.startsWith(u"/emergency"_s) || location == u"/safety/sos"_s)
        co_return;
    switch (type) {
    case desktop::TrayNavigationType::about:
        // Pushing only from elsewhere keeps repeated choices from stacking the same page.
        if (location != u"/about"_s)
            co_await router->push(u"/about"_s);
        break;
    case desktop::TrayNavigationType::support:
        if (location != u"/support"_s)
            co_await router->push(u"/support"_s);
        break;
    case desktop::TrayNavigationType::home:
        // Signed out, or not from the tray, this choice does nothing; otherwise the refresh
        // finishes before the router goes home.
        if (hasCurrentAccount && fromTray) {
            co_await router->refresh();
            co_await router->go(u"/home"_s);
        }
        break;
    }
}

} // namespace ql::app
