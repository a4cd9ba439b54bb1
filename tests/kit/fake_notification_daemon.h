#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ql::test {

/// The desktop's notification service ("org.freedesktop.Notifications") reduced to what the app uses,
/// on a bus of the test's (the session bus of `dbus-run-session`, or a private one): it records every
/// `Notify` and sends `ActionInvoked` and `NotificationClosed` as the service's owner. A notification
/// that replaces another keeps that one's id; a new one gets the next id from 41 on.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        /// The id the service answered with.
        uint id = 0;
    };

    /// Registers the service on `bus`; `registered()` tells whether that worked.
    explicit FakeNotificationDaemon(QDBusConnection bus = QDBusConnection::sessionBus());
    ~FakeNotificationDaemon() override;

    bool registered() const { return m_registered; }
    /// Gives the service's name up (the object stays), as when the desktop's server goes away.
    void unregister();

    /// The member clicks: the action `key` ("default" for the notification itself) of notification `id`.
    void invokeAction(uint id, const QString& key = QStringLiteral("default"));
    /// The notification `id` goes away (reason 2: dismissed by the member).
    void close(uint id, uint reason = 2);

    QList<Call> calls;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    uint m_next = 41;
};

} // namespace ql::test
