/*
 * Shows desktop notifications under the caller's own ids and reports clicks with the newest
 * payload. show sends to the server and, once it answers, records which server id belongs to which
 * caller id; onAction and onClosed look that up and ignore ids not found. Clicks reach the
 * callback given to initialize, and before that they are only logged.
 */
#include "ql_notification/local_notifications_client.h"

#include "kernel/providers/provider_container.h"
#include "platform/notifications/notification_server.h"

#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::notification {

namespace {
const QString kDefaultAction = u"default"_s;
} // namespace

LocalNotificationsClient::LocalNotificationsClient(std::shared_ptr<platform::NotificationServer> server,
                                                   std::function<QString()> defaultActionLabel, QObject* parent)
    : QObject(parent), m_server(std::move(server)), m_defaultActionLabel(std::move(defaultActionLabel))
{
    connect(m_server.get(), &platform::NotificationServer::actionInvoked, this, &LocalNotificationsClient::onAction);
    connect(m_server.get(), &platform::NotificationServer::notificationClosed, this, &LocalNotificationsClient::onClosed);
}

// Tells any show still waiting for the server that the client is gone. Those coroutines share the
// flag and return without touching a member.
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
    notification.appName = appName();
    // The last server id recorded for this id is sent along so that the new notification can
    // replace it; 0 goes out when there is none.
    notification.replacesId = m_serverIds.value(id, 0);
    notification.summary = title.value_or(QString());
    notification.body = body.value_or(QString());
    notification.actions = {kDefaultAction, m_defaultActionLabel ? m_defaultActionLabel() : QString()};
    // These copies live in the coroutine's frame. The client may be destroyed during the wait, so
    // no member may be used after it until the flag is checked.
    const auto alive = m_alive;
    const auto server = m_server;
    // Numbered before the wait, in call order, because the server's answers may arrive in another
    // order.
    const quint64 showing = ++m_showings;
    quint32 serverId = 0;
    try {
        serverId = co_await server->notify(std::move(notification));
    } catch (const platform::NoNotificationServer&) {
        Log::w(logTag(), u"No notification server and no tray icon: a notification was not shown"_s, std::current_exception());
        co_return;
    }
    if (!*alive)
        co_return;
    // An earlier server id of this id stays ours until it is closed: the server may have made a new
    // notification beside it. A click on either opens the newest payload.
    m_shown.insert(serverId, id);
    Latest& latest = m_latest[id];
    // If showing 2 is answered before showing 1 of the same id, the late answer fails this test
    // and cannot bring back the older payload.
    if (showing > latest.showing) {
        latest = Latest {showing, std::move(payload)};
        m_serverIds.insert(id, serverId);
    }
}

void LocalNotificationsClient::onAction(quint32 serverId, const QString& actionKey)
{
    const auto found = m_shown.constFind(serverId);
    if (found == m_shown.constEnd())
        return; // not one of ours
    if (!m_onTap) {
        Log::w(logTag(), u"A notification was clicked before anyone listens to clicks"_s);
        return;
    }
    const int id = found.value();
    // A click on the notification itself is reported with a null action, any other action with its
    // key.
    m_onTap(NotificationResponse {id, actionKey == kDefaultAction ? QString() : actionKey, m_latest.value(id).payload});
}

void LocalNotificationsClient::onClosed(quint32 serverId)
{
    const auto found = m_shown.constFind(serverId);
    if (found == m_shown.constEnd())
        return;
    // Copied first, because erasing invalidates the iterator.
    const int id = found.value();
    m_shown.erase(found);
    // Closing an older notification must not make the client forget the newer one that took its
    // place.
    if (m_serverIds.value(id, 0) == serverId)
        m_serverIds.remove(id);
    // With server ids 5 and 6 both shown for one id, closing 5 keeps the payload for a click on 6;
    // closing 6 as well drops it.
    if (std::find(m_shown.cbegin(), m_shown.cend(), id) == m_shown.cend())
        m_latest.remove(id);
}

const Provider<std::shared_ptr<LocalNotificationsClient>>
    localNotificationsClientProvider("localNotificationsClientProvider", [](Ref& ref) {
        return std::make_shared<LocalNotificationsClient>(ref.read(platform::notificationServerProvider), [] {
            // Evaluated at each show, so the label follows the current localization; the fixed
            // text serves while no Localization instance exists.
            if (Localization* localization = QmlSingletonInstance<Localization>::get())
                return localization->l10n()->open();
            return u"Open"_s;
        });
    });

} // namespace ql::notification
