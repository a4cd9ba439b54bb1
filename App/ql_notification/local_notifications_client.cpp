#include "ql_notification/local_notifications_client.h"

#include "kernel/providers/provider_container.h"
#include "platform/notifications/notification_server.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace ql::notification {

namespace {
const QString kDefaultAction = u"default"_s;
} // namespace

LocalNotificationsClient::LocalNotificationsClient(std::shared_ptr<platform::NotificationServer> server,
                                                   QString appName, QObject* parent)
    : QObject(parent), m_server(std::move(server)), m_appName(std::move(appName))
{
    connect(m_server.get(), &platform::NotificationServer::actionInvoked, this, &LocalNotificationsClient::onAction);
    connect(m_server.get(), &platform::NotificationServer::notificationClosed, this,
            &LocalNotificationsClient::onClosed);
}

LocalNotificationsClient::~LocalNotificationsClient()
{
    *m_alive = false;
}

void LocalNotificationsClient::initialize(TapCallback onTap)
{
    m_onTap = std::move(onTap);
}

QCoro::Task<void> LocalNotificationsClient::show(int id, std::optional<QString> title, std::optional<QString> body,
                                                 std::optional<QString> payload)
{
    platform::DesktopNotification notification;
    notification.appName = m_appName;
    notification.replacesId = m_serverIds.value(id, 0);
    notification.summary = title.value_or(QString());
    notification.body = body.value_or(QString());
    notification.actions = {kDefaultAction, QString()}; // the click on the notification itself
    const auto alive = m_alive;
    const auto server = m_server;
    const quint32 serverId = co_await server->notify(std::move(notification));
    if (!*alive)
        co_return;
    if (const quint32 earlier = m_serverIds.value(id, 0); earlier != 0 && earlier != serverId)
        m_shown.remove(earlier);
    m_serverIds.insert(id, serverId);
    m_shown.insert(serverId, Shown {id, std::move(payload)});
}

void LocalNotificationsClient::onAction(quint32 serverId, const QString& actionKey)
{
    const auto found = m_shown.constFind(serverId);
    if (found == m_shown.constEnd() || !m_onTap)
        return; // not one of ours
    m_onTap(NotificationResponse {found->id, actionKey == kDefaultAction ? QString() : actionKey, found->payload});
}

void LocalNotificationsClient::onClosed(quint32 serverId)
{
    const auto found = m_shown.constFind(serverId);
    if (found == m_shown.constEnd())
        return;
    m_serverIds.remove(found->id);
    m_shown.erase(found);
}

const Provider<std::shared_ptr<LocalNotificationsClient>> localNotificationsClientProvider(
    "localNotificationsClientProvider", [](Ref& ref) {
        return std::make_shared<LocalNotificationsClient>(ref.read(platform::notificationServerProvider),
                                                          QCoreApplication::applicationName());
    });

} // namespace ql::notification
