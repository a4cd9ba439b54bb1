#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

#include "kernel/errors.h"

namespace ql::sm {

const Provider<std::shared_ptr<const std::vector<router::Route>>> qlSecureMessagingRoutesProvider(
    "qlSecureMessagingRoutesProvider", [](Ref&) { return std::make_shared<const std::vector<router::Route>>(); });

const Provider<std::shared_ptr<router::AppRouter>> qlRouterProvider(
    "qlRouterProvider", [](Ref&) -> std::shared_ptr<router::AppRouter> {
        throw UnsupportedError("The chat engine has no router: the start-up installs the app's router");
    });

const Provider<std::shared_ptr<router::NavigatorKey>> qlAppNavKeyProvider(
    "qlAppNavKeyProvider", [](Ref&) -> std::shared_ptr<router::NavigatorKey> {
        throw UnsupportedError("The chat engine has no navigator key: the start-up installs the app's key");
    });

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::handleFirebaseMessage(QString, RemoteMessage)
{
    co_return;
}

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::checkLocalNotificationAppLaunchDetails()
{
    co_return;
}

const Provider<std::shared_ptr<QLSecureMessagingPushNotificationHandler>> qlSecureMessagingPushNotificationHandler(
    "qlSecureMessagingPushNotificationHandler",
    [](Ref&) { return std::make_shared<QLSecureMessagingPushNotificationHandler>(); });

} // namespace ql::sm
