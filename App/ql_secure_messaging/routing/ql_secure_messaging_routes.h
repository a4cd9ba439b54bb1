#pragma once

// What the chat screens contribute to the app's navigation: their routes, and the router they navigate
// with (the app's own, installed at start-up).

#include "kernel/providers/provider.h"
#include "platform/push/remote_message.h"
#include "router/app_router.h"
#include "router/navigator_key.h"

#include <memory>
#include <vector>

namespace ql::sm {

/// The chat routes, appended at the end of the app's route table (none until the chat screens land).
extern const Provider<std::shared_ptr<const std::vector<router::Route>>> qlSecureMessagingRoutesProvider;

/// The router the chat screens navigate with. Fails with `UnsupportedError` until the desktop start-up
/// overrides it with the app's router.
extern const Provider<std::shared_ptr<router::AppRouter>> qlRouterProvider;

/// The app's root navigator key, where the chat engine takes a context without a screen of its own.
/// Fails with `UnsupportedError` until the desktop start-up overrides it with the app's key.
extern const Provider<std::shared_ptr<router::NavigatorKey>> qlAppNavKeyProvider;

/// The chat push handler: every push the push service delivers is offered to it with the kind of
/// delivery ("onMessage", "onBackgroundMessage", "getInitialMessage", "onMessageOpenedApp"), and the app
/// asks it on every return to the foreground whether a chat notification launched it.
class QLSecureMessagingPushNotificationHandler {
public:
    virtual ~QLSecureMessagingPushNotificationHandler() = default;

    /// Handles a push that concerns chat. Chat pushes arrive with the chat engine; until then it does
    /// nothing. Never fails.
    virtual QCoro::Task<void> handleFirebaseMessage(QString kind, RemoteMessage message);
    /// Returns at once on desktops (no notification launched the app there).
    QCoro::Task<void> checkLocalNotificationAppLaunchDetails();
};

extern const Provider<std::shared_ptr<QLSecureMessagingPushNotificationHandler>> qlSecureMessagingPushNotificationHandler;

} // namespace ql::sm
