#pragma once

#include "core/app_flavor.h"
#include "kernel/providers/provider.h"
#include "platform/push/remote_message.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {

class LocalNotificationService;
class PushClient;

/// The push service of the app: it readies the push client, registers the installation's push token
/// with the member API at every registration, and routes the pushes: a foreground push goes to the
/// alert path of the local notifications and to the chat push handler, a tap on a push notification or
/// the push that launched the program opens its alert (or the running journey), a background push goes
/// to the chat push handler alone. It also deletes the token when the member signs out.
class FirebaseMessagingService {
public:
    static QString logTag() { return QStringLiteral("FirebaseMessagingService"); }
    static QString pushType() { return QStringLiteral("FCM"); }

    FirebaseMessagingService(QStringList topics, Ref ref);
    virtual ~FirebaseMessagingService();

    /// Readies the push client and the local notifications (whose provider must have completed) and
    /// installs the background handler of `services::backgroundPushHandlerProvider`. Run once by the provider; a failure reaches
    /// the caller.
    QCoro::Task<void> init(AppFlavor flavor, Ref ref);

    /// This installation's push token; failures of the push client reach the caller.
    QCoro::Task<QString> getToken();

    /// Logs "Unregistering from FCM notifications" (debug), then deletes this installation's push token
    /// at the push service; a failure reaches the caller.
    QCoro::Task<void> unregisterNotifications();

    /// Asks for permission, handles the push that launched the program, listens to foreground pushes
    /// (only when authorised) and to opened-app pushes and sends the token to the member API. Gives the
    /// subscriptions, which the caller keeps and cancels (disconnects) when it is done. The notification
    /// tap handler is not among them: the app shell keeps it subscribed for the whole run. Failures of the token and of the
    /// initial message are not the caller's: they reach the handler of unhandled errors.
    virtual QCoro::Task<QList<QMetaObject::Connection>> registerFirebaseNotification();

    const QStringList& topics() const { return m_topics; }
    /// The flavour `init` was given; none before.
    std::optional<AppFlavor> flavor() const { return m_flavor; }
    /// The identifiers of the foreground pushes handled so far.
    const QStringList& seenMessageIds() const { return m_seenMessageIds; }

private:
    std::shared_ptr<PushClient> client() const;
    void onForegroundMessage(const RemoteMessage& message);
    void onMessageOpenedApp(const RemoteMessage& message);
    QCoro::Task<void> handleInitialMessage();
    QCoro::Task<void> sendToken();
    /// Whether the push's "accountId", when present, names the current account; logs when it does not.
    bool belongsToCurrentAccount(const RemoteMessage& message, const QString& tag) const;
    void toChatHandler(const QString& kind, const RemoteMessage& message) const;

    QStringList m_topics;
    Ref m_ref;
    std::optional<AppFlavor> m_flavor;
    std::shared_ptr<LocalNotificationService> m_localNotifications;
    QStringList m_seenMessageIds;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The push service after its `init` with the flavour of flavorProvider. A failed initialisation is held
/// until the start-up task invalidates the provider.
extern const FutureProvider<std::shared_ptr<FirebaseMessagingService>> firebaseMessagingServiceProvider;

} // namespace ql
