/*
 * Sends notifications over D-Bus and falls back to tray balloons when no notification server is
 * there. DesktopNotificationServer asks its service first; only NoNotificationServer leads on to
 * the tray, while other failures go to the caller. Clicks travel the other way: D-Bus signals are
 * checked for their sender, emitted as Qt signals and forwarded, and a balloon click is reported
 * under the last balloon's id, which notify and the click handler share.
 */
#include "platform/notifications/notification_server.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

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
    // The slots take the raw QDBusMessage because fromService needs the sender's name.
    m_bus.connect(kService, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, u"NotificationClosed"_s, this, SLOT(onNotificationClosed(QDBusMessage)));
}

QCoro::Task<quint32> FreedesktopNotificationServer::notify(DesktopNotification notification)
{
    if (!m_bus.isConnected())
        throw NoNotificationServer("No D-Bus connection for desktop notifications");
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, u"Notify"_s);
    // Without auto-start the bus answers with an error when the service has no owner, and the tray
    // fallback can follow.
    call.setAutoStartService(false);
    // Order and types must form the Notify signature susssasa{sv}i; the empty text is the icon,
    // the empty map the hints.
    call << notification.appName << notification.replacesId << QString() << notification.summary << notification.body
         << notification.actions << QVariantMap() << qint32(-1);
    QDBusPendingReply<quint32> reply = m_bus.asyncCall(call);
    co_await reply;
    const QString errorName = reply.isError() ? reply.error().name() : QString();
    // Must come before the general case below: only this exception type makes
    // DesktopNotificationServer try a balloon.
    if (errorName == u"org.freedesktop.DBus.Error.ServiceUnknown"_s || errorName == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s
        || errorName == u"org.freedesktop.DBus.Error.Disconnected"_s)
        throw NoNotificationServer("No desktop notification server: " + reply.error().message().toStdString());
    if (reply.isError())
        throw Exception("The notification server refused the notification: " + reply.error().message().toStdString());
    co_return reply.value();
}

// A signal carries its sender's unique name, such as :1.42, so the well-known name is first
// resolved to its owner. Asking at each signal keeps up with a server that restarts under a new
// unique name.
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
    // The signal also carries a reason, which is not passed on; only the id has to be there.
    if (!fromService(message) || args.isEmpty())
        return;
    emit notificationClosed(args.at(0).toUInt());
}

DesktopNotificationServer::DesktopNotificationServer(std::shared_ptr<NotificationServer> service,
                                                     std::shared_ptr<TrayService> tray, QObject* parent)
    : NotificationServer(parent), m_service(std::move(service)), m_tray(std::move(tray))
{
    connect(m_service.get(), &NotificationServer::actionInvoked, this, &NotificationServer::actionInvoked);
    connect(m_service.get(), &NotificationServer::notificationClosed, this, &NotificationServer::notificationClosed);
    if (m_tray) {
        m_tray->setMessageClickedHandler([this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.lock() && m_lastBalloon != 0)
                emit actionInvoked(m_lastBalloon, u"default"_s);
        });
    }
}

DesktopNotificationServer::~DesktopNotificationServer()
{
    // The tray is shared and may outlive this object, to which the handler holds a plain pointer.
    if (m_tray)
        m_tray->setMessageClickedHandler({});
}

QCoro::Task<quint32> DesktopNotificationServer::notify(DesktopNotification notification)
{
    const auto alive = m_alive;
    // The local copy keeps the service alive while its notify is suspended.
    const auto service = m_service;
    std::exception_ptr unserved;
    try {
        co_return co_await service->notify(notification);
    } catch (const NoNotificationServer&) {
        // Kept so that the caller gets the original reason if no balloon can be shown either.
        unserved = std::current_exception();
    }
    if (!*alive || !m_tray || !m_tray->showMessage(notification.summary, notification.body))
        std::rethrow_exception(unserved);
    if (m_lastBalloon != 0)
        emit notificationClosed(m_lastBalloon); // a new balloon replaces the last one
    // The first balloon gets 4294967295, the second 4294967294; the second reports the first as
    // closed just before.
    m_lastBalloon = m_nextBalloon--;
    co_return m_lastBalloon;
}

const Provider<std::shared_ptr<NotificationServer>>
    notificationServerProvider("notificationServerProvider", [](Ref& ref) -> std::shared_ptr<NotificationServer> {
        return std::make_shared<DesktopNotificationServer>(
            std::make_shared<FreedesktopNotificationServer>(QDBusConnection::sessionBus()), ref.read(trayServiceProvider));
    });

// Ids start at 1, and a failed call uses none up. The failure is a plain Exception, so a
// DesktopNotificationServer on top passes it on without trying a balloon.
QCoro::Task<quint32> FakeNotificationServer::notify(DesktopNotification notification)
{
    if (failing)
        throw Exception("notification server unavailable");
    shown.append(std::move(notification));
    co_return m_next++;
}

} // namespace ql::platform
