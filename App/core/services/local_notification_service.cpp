#include "core/services/local_notification_service.h"

#include "kernel/providers/provider_container.h"

namespace ql {

namespace {

QCoro::Task<std::shared_ptr<LocalNotificationService>> createNotificationService(Ref ref)
{
    auto service = std::make_shared<LocalNotificationService>(ref);
    co_await service->init();
    co_return service;
}

} // namespace

const FutureProvider<std::shared_ptr<LocalNotificationService>> localNotificationsServiceProvider(
    "localNotificationsServiceProvider", &createNotificationService);

LocalNotificationService::LocalNotificationService(Ref ref) : m_ref(std::move(ref)) {}

QCoro::Task<void> LocalNotificationService::init()
{
    m_initialized = true;
    co_return;
}

QCoro::Task<void> LocalNotificationService::showNotificationForSafety(QString, QString)
{
    co_return;
}

} // namespace ql
