#include "platform/notifications/notification_server.h"

#include "kernel/errors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingreply.h>

using namespace Qt::StringLiterals;

namespace ql::platform {

FreedesktopNotificationServer::FreedesktopNotificationServer(QDBusConnection bus, QObject* parent)
    : NotificationServer(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this,
                  SLOT(onNotificationClosed(QDBusMessage)));
}

QCoro::Task<quint32> FreedesktopNotificationServer::notify(DesktopNotification notification)
{
    if (!m_bus.isConnected())
        throw Exception("No D-Bus connection for desktop notifications");
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    call << notification.appName << notification.replacesId << QString() << notification.summary << notification.body
         << notification.actions << QVariantMap() << qint32(-1);
    QDBusPendingReply<quint32> reply = m_bus.asyncCall(call);
    co_await reply;
    if (reply.isError())
        throw Exception("The notification server refused the notification: " + reply.error().message().toStdString());
    co_return reply.value();
}

bool FreedesktopNotificationServer::fromService(const QDBusMessage& message) const
{
    // Anyone on the bus may send a signal with the service's path and interface; only the owner counts.
    const QString owner = m_bus.interface() ? m_bus.interface()->serviceOwner(kService).value() : QString();
    return !owner.isEmpty() && message.service() == owner;
}

void FreedesktopNotificationServer::onActionInvoked(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (!fromService(message) || args.size() != 2)
        return;
    emit actionInvoked(args.at(0).toUInt(), args.at(1).toString());
}

void FreedesktopNotificationServer::onNotificationClosed(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (!fromService(message) || args.isEmpty())
        return;
    emit notificationClosed(args.at(0).toUInt());
}

const Provider<std::shared_ptr<NotificationServer>> notificationServerProvider(
    "notificationServerProvider", [](Ref&) -> std::shared_ptr<NotificationServer> {
        return std::make_shared<FreedesktopNotificationServer>(QDBusConnection::sessionBus());
    });

QCoro::Task<quint32> FakeNotificationServer::notify(DesktopNotification notification)
{
    if (failing)
        throw Exception("notification server unavailable");
    shown.append(std::move(notification));
    co_return m_next++;
}

} // namespace ql::platform
