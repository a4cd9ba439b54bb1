#pragma once

#include "kernel/providers/provider.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::platform {

/// One desktop notification as the notification server shows it.
struct DesktopNotification {
    QString appName;
    /// The server id of a notification this one replaces; 0 for a new one.
    quint32 replacesId = 0;
    QString summary;
    QString body;
    /// Action keys and labels, in pairs; "default" is the click on the notification itself.
    QStringList actions;
};

/// The desktop's notification server. `actionInvoked` reports a click: the server's id and the action's
/// key ("default" for the notification itself).
class NotificationServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Shows a notification; the server's id for it. A failure reaches the caller.
    virtual QCoro::Task<quint32> notify(DesktopNotification notification) = 0;

Q_SIGNALS:
    void actionInvoked(quint32 id, const QString& actionKey);
    void notificationClosed(quint32 id);
};

/// The freedesktop.org notification service ("org.freedesktop.Notifications") on a D-Bus connection:
/// the session bus in the app, a private bus in tests. Signals are taken only from the service's
/// current owner.
class FreedesktopNotificationServer final : public NotificationServer {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

    explicit FreedesktopNotificationServer(QDBusConnection bus, QObject* parent = nullptr);

    /// Fails with ql::Exception when the bus is not connected or the service does not answer.
    QCoro::Task<quint32> notify(DesktopNotification notification) override;

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage& message);
    void onNotificationClosed(const QDBusMessage& message);

private:
    bool fromService(const QDBusMessage& message) const;

    QDBusConnection m_bus;
};

/// The session bus's notification service; the app's default.
extern const Provider<std::shared_ptr<NotificationServer>> notificationServerProvider;

/// A notification server in memory, for tests of the layers above: records what was shown and lets the
/// test click.
class FakeNotificationServer final : public NotificationServer {
    Q_OBJECT
public:
    using NotificationServer::NotificationServer;

    QCoro::Task<quint32> notify(DesktopNotification notification) override;

    /// Clicks the notification of that server id with that action.
    void click(quint32 id, const QString& actionKey = QStringLiteral("default")) { emit actionInvoked(id, actionKey); }

    QList<DesktopNotification> shown;
    /// When set, `notify` fails.
    bool failing = false;

private:
    quint32 m_next = 1;
};

} // namespace ql::platform
