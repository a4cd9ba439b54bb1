#include "core/services/firebase_messaging_service.h"

#include "core/services/local_notification_service.h"
#include "kernel/providers/provider_container.h"
#include "platform/push/installation_push_client.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {

QCoro::Task<std::shared_ptr<FirebaseMessagingService>> createMessagingService(Ref ref)
{
    auto service = std::make_shared<FirebaseMessagingService>(QStringList {}, ref);
    co_await service->init(ref.read(flavorProvider), ref);
    co_return service;
}

} // namespace

const FutureProvider<std::shared_ptr<FirebaseMessagingService>> firebaseMessagingServiceProvider(
    "firebaseMessagingServiceProvider", &createMessagingService);

FirebaseMessagingService::FirebaseMessagingService(QStringList topics, Ref ref)
    : m_topics(std::move(topics)), m_ref(std::move(ref))
{
}

QCoro::Task<void> FirebaseMessagingService::init(AppFlavor flavor, Ref ref)
{
    // The installation client needs no project options; the flavour is kept for the registration.
    // Notifications in the foreground need the ready local-notification service: its failure is ours.
    co_await ref.future(localNotificationsServiceProvider);
    m_flavor = flavor;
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
    co_return QList<QMetaObject::Connection>();
}

} // namespace ql
