/*
 * Turns pushes from the push client into alerts, chat events and journey openings, and reports the
 * installation's token to the user repository. The provider runs init first, which fetches the
 * local-notification service that foreground pushes are shown through.
 * registerFirebaseNotification then asks for permission, starts the launch-message and token
 * tasks, and connects the client's signals. The signal handlers hand their slow work to spawn, so
 * they return without waiting for it. The shared flag m_alive tells connections and suspended
 * coroutines whether the object still exists.
 */
#include "core/services/firebase_messaging_service.h"

#include "core/providers/app_providers.h"
#include "core/services/local_notification_service.h"
#include "core/services/service_hooks.h"
#include "domain/repositories/user_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "platform/push/installation_push_client.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {

const QString kForegroundTag = u"onMessage.listen"_s;
const QString kOpenedAppTag = u"onMessageOpenedApp.listen"_s;
const QString kInitialTag = u"registerNotification"_s;

// Both arguments are taken by value: callers spawn this task, which may outlive the RemoteMessage
// the id came from, so its frame must own them. The opening flags stay at their defaults here,
// whereas processRemoteMessage fills them from the alert's detail.
QCoro::Task<void> openAlertOfPush(Ref ref, QString messageId)
{
    const services::OpenAlert open = ref.read(services::openAlertProvider);
    co_await open(ref, std::move(messageId), services::AlertOpening {});
}

QCoro::Task<std::shared_ptr<FirebaseMessagingService>> createMessagingService(Ref ref)
{
    auto service = std::make_shared<FirebaseMessagingService>(QStringList {}, ref);
    // The service is handed out only after this succeeds; an exception leaves through the task and
    // no half-readied service is returned.
    co_await service->init(ref.read(flavorProvider), ref);
    co_return service;
}

} // namespace

const FutureProvider<std::shared_ptr<FirebaseMessagingService>>
    firebaseMessagingServiceProvider("firebaseMessagingServiceProvider", &createMessagingService);

FirebaseMessagingService::FirebaseMessagingService(QStringList topics, Ref ref)
    : m_topics(std::move(topics)), m_ref(std::move(ref))
{
}

// The flag has its own shared allocation, so lambdas and coroutines that copied the pointer can
// still read it once this object is gone. Without this line a late push would run a handler on a
// destroyed object.
FirebaseMessagingService::~FirebaseMessagingService()
{
    *m_alive = false;
}

QCoro::Task<void> FirebaseMessagingService::init(AppFlavor flavor, Ref ref)
{
    // This build's push client has no project options to choose by flavour; the flavour is kept.
    const std::shared_ptr<PushClient> pushClient = ref.read(pushClientProvider);
    co_await pushClient->initializeApp();
    // Stored only after initializeApp succeeded, so flavor() stays empty when that step fails.
    m_flavor = flavor;
    pushClient->setForegroundNotificationPresentationOptions({.alert = true, .badge = true, .sound = true});
    // Fails when the local notifications are not ready: the failure is ours.
    m_localNotifications = co_await ref.future(localNotificationsServiceProvider);
    m_localNotifications->setupLocalNotifications();
    // Comes last, so a failure in an earlier step means this call installs no background handler.
    pushClient->onBackgroundMessage(ref.read(services::backgroundPushHandlerProvider));
}

QCoro::Task<QString> FirebaseMessagingService::getToken()
{
    const std::shared_ptr<PushClient> pushClient = client();
    co_return co_await pushClient->getToken();
}

QCoro::Task<void> FirebaseMessagingService::unregisterNotifications()
{
    Log::d(logTag(), u"Unregistering from FCM notifications"_s);
    const std::shared_ptr<PushClient> pushClient = client();
    co_await pushClient->deleteToken();
}

std::shared_ptr<PushClient> FirebaseMessagingService::client() const
{
    return m_ref.read(pushClientProvider);
}

QCoro::Task<QList<QMetaObject::Connection>> FirebaseMessagingService::registerFirebaseNotification()
{
    const std::shared_ptr<PushClient> pushClient = client();
    // Copied before the wait, because afterwards m_alive itself may be gone together with this
    // object.
    const auto alive = m_alive;
    // Starting from denied makes a failed permission request count as a refusal: the exception is
    // logged, the foreground connection is left out, and opened-app pushes and the token are still
    // handled.
    PushAuthorizationStatus status = PushAuthorizationStatus::denied;
    try {
        status = co_await pushClient->requestPermission(PushPermissionRequest {});
    } catch (...) {
        Log::e(u"Failed to request firebase notification permissions"_s,
               QString::fromStdString(describe(std::current_exception())));
    }
    // The object may have been destroyed while the permission request was pending; then no task is
    // started and no signal connected.
    if (!*alive)
        co_return {};

    spawn(handleInitialMessage());

    QList<QMetaObject::Connection> subscriptions;
    if (status == PushAuthorizationStatus::authorized) {
        // The context object is the client, not this service, so destroying the service does not
        // disconnect the signal. The connection lasts until the caller disconnects it or the
        // client goes, and the flag test guards the captured this in the meantime.
        subscriptions << QObject::connect(pushClient.get(), &PushClient::message, pushClient.get(),
                                          [this, alive](const RemoteMessage& message) {
                                              if (*alive)
                                                  onForegroundMessage(message);
                                          });
    } else {
        Log::d(u"FCM notification permission ======================"_s, u"Permission denied by user"_s);
    }
    subscriptions << QObject::connect(pushClient.get(), &PushClient::messageOpenedApp, pushClient.get(),
                                      [this, alive](const RemoteMessage& message) {
                                          if (*alive)
                                              onMessageOpenedApp(message);
                                      });
    spawn(sendToken());
    co_return subscriptions;
}

// After the wait nothing of the object is used: the client and the ref are locals and pushType()
// is static. That is why this task, unlike handleInitialMessage, needs no alive test.
QCoro::Task<void> FirebaseMessagingService::sendToken()
{
    const std::shared_ptr<PushClient> pushClient = client();
    const Ref ref = m_ref;
    const QString token = co_await pushClient->getToken();
    // The token is a registration secret: its arrival is logged, never its value.
    Log::registerSecret(token);
    Log::d(u"FCM device token======================"_s, u"Device token received"_s);
    const auto users = ref.read(data::userRepositoryProvider);
    co_await users->updateDevice(token, pushType());
}

void FirebaseMessagingService::onForegroundMessage(const RemoteMessage& message)
{
    Log::d(kForegroundTag, u"Received push in foreground"_s);
    // Pushes with no id or an empty one are not recorded, so they never count as duplicates. With
    // the ids a, a, b the second a ends here and reaches neither the notifications nor the chat
    // handler.
    if (message.messageId && m_seenMessageIds.contains(*message.messageId)) {
        Log::d(kForegroundTag, u"Duplicate message found, not notifiying"_s);
        return;
    }
    // Recorded before anything waits, so a second delivery is caught while the first is under way.
    if (message.messageId && !message.messageId->isEmpty())
        m_seenMessageIds.append(*message.messageId);
    Log::d(kForegroundTag, u"Show notification via push in foreground"_s);
    // Null until init has fetched the service; a push arriving before that still goes to the chat
    // handler.
    if (m_localNotifications)
        spawn(m_localNotifications->processRemoteMessage(message));
    toChatHandler(u"onMessage"_s, message);
}

void FirebaseMessagingService::onMessageOpenedApp(const RemoteMessage& message)
{
    Log::d(kOpenedAppTag, u"A new onMessageOpenedApp event was published!"_s);
    const std::optional<QString> messageId = message.dataText("messageId");
    // The action is tested first, so a check-in push opens the journey even when it also carries a
    // messageId.
    if (message.dataText("action") == u"escortlineCheckIn"_s) {
        spawn(safety::openRunningEscortline(m_ref, true));
    } else if (messageId && belongsToCurrentAccount(message, kOpenedAppTag)) {
        spawn(openAlertOfPush(m_ref, *messageId));
    }
    toChatHandler(u"onMessageOpenedApp"_s, message);
}

QCoro::Task<void> FirebaseMessagingService::handleInitialMessage()
{
    Log::d(kInitialTag, u"getInitialMessage"_s);
    const std::shared_ptr<PushClient> pushClient = client();
    const auto alive = m_alive;
    const std::optional<RemoteMessage> message = co_await pushClient->getInitialMessage();
    // Tested before m_ref is read, since the object may have gone during the wait.
    if (!message || !*alive)
        co_return;
    const std::optional<QString> messageId = message->dataText("messageId");
    // Stricter than onMessageOpenedApp: belongsToCurrentAccount accepts a push without an
    // accountId, so its presence is demanded here. A launch push with only a messageId opens no
    // alert but is still passed to the chat handler.
    if (message->dataText("accountId") && messageId && belongsToCurrentAccount(*message, kInitialTag))
        spawn(openAlertOfPush(m_ref, *messageId));
    toChatHandler(u"getInitialMessage"_s, *message);
}

bool FirebaseMessagingService::belongsToCurrentAccount(const RemoteMessage& message, const QString& tag) const
{
    const std::optional<QString> accountId = message.dataText("accountId");
    // With no account named there is nothing to contradict the current one, so the push passes; a
    // caller that needs the account named must test for it itself.
    if (!accountId)
        return true;
    if (accountId == m_ref.read(rest::qlInterceptorCacheProvider)->currentIndividualAccountId())
        return true;
    Log::w(tag, u"The push names another account than the current one, not opening it"_s);
    return false;
}

void FirebaseMessagingService::toChatHandler(const QString& kind, const RemoteMessage& message) const
{
    const auto handler = m_ref.read(sm::qlSecureMessagingPushNotificationHandler);
    spawn(handler->handleFirebaseMessage(kind, message));
}

} // namespace ql
