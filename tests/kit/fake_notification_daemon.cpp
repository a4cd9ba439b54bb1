/*
 * Plays the desktop's notification service on a bus connection: the exported slots answer the
 * app's D-Bus calls and record them, and the user's side is played by sending signal messages by
 * hand.
 */
#include "kit/fake_notification_daemon.h"

#include <QDBusMessage>

using namespace Qt::StringLiterals;

namespace ql::test {

namespace {
const QString kService = u"org.freedesktop.Notifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
} // namespace

FakeNotificationDaemon::FakeNotificationDaemon(QDBusConnection bus) : m_bus(std::move(bus))
{
    // The object is exported before the name is claimed, so a client that sees the name already
    // finds the object behind it.
    m_registered = m_bus.isConnected() && m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
                   && m_bus.registerService(kService);
}

FakeNotificationDaemon::~FakeNotificationDaemon()
{
    unregister();
    m_bus.unregisterObject(kPath);
}

void FakeNotificationDaemon::unregister()
{
    // The destructor comes here again after an explicit call; the flag keeps the name from being
    // released twice.
    if (m_registered)
        m_bus.unregisterService(kService);
    m_registered = false;
}

uint FakeNotificationDaemon::Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                                    const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
{
    // A first call with replacesId 0 gets 41; replacing 41 answers 41 again and leaves 42 for the
    // next new one.
    const uint id = replacesId != 0 ? replacesId : m_next++;
    calls.append(Call {appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    return id;
}

QStringList FakeNotificationDaemon::GetCapabilities()
{
    return {u"actions"_s, u"body"_s};
}

void FakeNotificationDaemon::CloseNotification(uint id)
{
    // In the desktop notification specification, reason 3 means closed by a CloseNotification
    // call.
    close(id, 3);
}

void FakeNotificationDaemon::invokeAction(uint id, const QString& key)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, u"ActionInvoked"_s);
    signal << id << key;
    m_bus.send(signal);
}

void FakeNotificationDaemon::close(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, u"NotificationClosed"_s);
    signal << id << reason;
    m_bus.send(signal);
}

} // namespace ql::test
