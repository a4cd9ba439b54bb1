#pragma once

// The chat engine of ChatFixture with the program's router: the app's route table with the chat routes
// at its end (`appRouterProvider`), installed as the engine's router as the desktop start-up does, and
// the chat notifications on an in-memory notification server whose clicks reach the app's tap handling.

#include "chat_fixture.h"
#include "core/services/local_notification_service.h"
#include "core/services/notification_tap_handler.h"
#include "kernel/providers/screen_ref.h"
#include "platform/notifications/notification_server.h"
#include "ql_notification/local_notifications_client.h"
#include "ql_secure_messaging/routing/ql_push_notification_handler.h"
#include "ql_secure_messaging/routing/ql_router_extension.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_channel.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "router/router_providers.h"

namespace ql::test {

inline std::vector<Override> chatRouterOverrides(const std::shared_ptr<platform::FakeNotificationServer>& notifications,
                                                 std::vector<Override> extra = {})
{
    std::vector<Override> overrides {
        sm::qlRouterProvider.overrideWith([](Ref& ref) { return ref.watch(router::appRouterProvider); }),
        platform::notificationServerProvider.overrideWithValue(
            std::static_pointer_cast<platform::NotificationServer>(notifications)),
        // As the start-up does: the facade installs the native chat channel when it initialises.
        sm::qlNativeChatChannelInstallerProvider.overrideWithValue(sm::secureMessagingChannelInstaller()),
    };
    overrides.insert(overrides.end(), extra.begin(), extra.end());
    return overrides;
}

struct ChatRouterRun {
    /// `extra` overrides come after the run's own (the main window, for one).
    explicit ChatRouterRun(bool withDevice = true, std::vector<Override> extra = {})
        : chat(withDevice, chatRouterOverrides(notifications, std::move(extra)))
    {
        router = chat.container().read(sm::qlRouterProvider);
        run(router->go(QStringLiteral("/home")));
        handler = chat.container().read(sm::qlSecureMessagingPushNotificationHandler);
        // Clicks on notifications reach the app's tap streams and its tap handler, as in the program.
        chat.container()
            .read(notification::localNotificationsClientProvider)
            ->initialize(&LocalNotificationService::onDidReceiveNotificationResponse);
        taps = listenToNotificationTaps(chat.container().read(screenRefProvider));
    }

    ~ChatRouterRun() { QObject::disconnect(taps); }

    std::shared_ptr<platform::FakeNotificationServer> notifications = std::make_shared<platform::FakeNotificationServer>();
    ChatFixture chat;
    std::shared_ptr<router::AppRouter> router;
    std::shared_ptr<sm::QLSecureMessagingPushNotificationHandler> handler;
    QMetaObject::Connection taps;
};

} // namespace ql::test
