#pragma once

#include "kernel/errors.h"
#include "kernel/providers/provider.h"
#include "platform/tray/tray_service.h"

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

/// No notification server to show a notification: none on the bus (or no bus), and no tray icon.
class NoNotificationServer : public Exception {
public:
    using Exception::Exception;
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
/// current owner. Notifications never expire by themselves (-1) and carry no hints. The service is
/// never started on demand: without an owner (or without a bus) `notify` fails with NoNotificationServer
/// at once.
class FreedesktopNotificationServer final : public NotificationServer {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

    explicit FreedesktopNotificationServer(QDBusConnection bus, QObject* parent = nullptr);

    /// Fails with NoNotificationServer when there is no bus or no owner of the service, with
    /// ql::Exception when the service refuses.
    QCoro::Task<quint32> notify(DesktopNotification notification) override;

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage& message);
    void onNotificationClosed(const QDBusMessage& message);

private:
    bool fromService(const QDBusMessage& message) const;

    QDBusConnection m_bus;
};

/// The desktop's notification service, else the tray icon's balloon: a notification the service cannot
/// take (NoNotificationServer) is shown as a balloon, and a click on the balloon is the "default" action
/// of the last one shown. Without a tray icon either, `notify` fails with NoNotificationServer.
class DesktopNotificationServer final : public NotificationServer {
    Q_OBJECT
public:
    DesktopNotificationServer(std::shared_ptr<NotificationServer> service, std::shared_ptr<TrayService> tray,
                              QObject* parent = nullptr);
    ~DesktopNotificationServer() override;

    QCoro::Task<quint32> notify(DesktopNotification notification) override;

private:
    std::shared_ptr<NotificationServer> m_service;
    std::shared_ptr<TrayService> m_tray;
    /// Balloon ids count down from the top, away from the service's.
    quint32 m_nextBalloon = 0xFFFFFFFFu;
    quint32 m_lastBalloon = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The session bus's notification service with the tray's balloons behind it; the app's default.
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
