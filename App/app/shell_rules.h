#pragma once

// The shell's rules that decide where the app goes: the splash route, the window at start and the
// tray's navigation.

#include "kernel/providers/ref.h"
#include "ui/desktop/desktop_manager.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql {
class ProviderContainer;
namespace router {
class AppRouter;
}
} // namespace ql

namespace ql::app {

/// Whether the window comes up once the first route is set: without a current account and without the
/// managed start in the tray, and always when the desktop has no tray to bring it back from.
bool showWindowAfterInitialUrl(bool hasCurrentAccount, bool forceStartInTray, bool trayAvailable = true);

/// Whether the session has a current account (authorised or not); false before the session exists.
bool hasCurrentAccount(ProviderContainer& container);

/// Called once the splash page has set the first route: shows the window by the rule above.
void afterInitialUrlSet(Ref ref);

/// The tray's navigation, called after the window has been shown: nothing on an emergency page or a
/// running SOS; about and support push their page unless it is shown; home (from the tray, with a
/// current account) refreshes the router and goes to "/home".
QCoro::Task<void> handleTrayNavigation(std::shared_ptr<router::AppRouter> router, bool hasCurrentAccount, bool fromTray,
                                       desktop::TrayNavigationType type);

} // namespace ql::app
