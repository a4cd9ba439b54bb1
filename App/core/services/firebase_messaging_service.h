#pragma once

#include "core/app_flavor.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {

class PushClient;

/// The push service of the app: it owns the installation's push registration. Its token is asked for at
/// every sign-in and deleted when the member signs out (or unsubscribes in the developer tools).
class FirebaseMessagingService {
public:
    static QString logTag() { return QStringLiteral("FirebaseMessagingService"); }

    FirebaseMessagingService(QStringList topics, Ref ref);
    virtual ~FirebaseMessagingService() = default;

    /// Readies the push client for the flavour's project. Run once by the provider.
    QCoro::Task<void> init(AppFlavor flavor, Ref ref);

    /// This installation's push token; failures of the push client reach the caller.
    QCoro::Task<QString> getToken();

    /// Logs "Unregistering from FCM notifications" (debug), then deletes this installation's push token
    /// at the push service; a failure reaches the caller.
    QCoro::Task<void> unregisterNotifications();

    /// Registers this installation for push messages and listens to them; gives the subscriptions, which
    /// the caller keeps and cancels (disconnects) when it is done. Listening arrives with the desktop
    /// notifications; until then there is nothing to subscribe. A failure reaches the caller.
    virtual QCoro::Task<QList<QMetaObject::Connection>> registerFirebaseNotification();

    const QStringList& topics() const { return m_topics; }
    /// The flavour `init` was given; none before.
    std::optional<AppFlavor> flavor() const { return m_flavor; }

private:
    std::shared_ptr<PushClient> client() const;

    QStringList m_topics;
    Ref m_ref;
    std::optional<AppFlavor> m_flavor;
};

/// The push service after its `init` with the flavour of flavorProvider. A failed initialisation is held
/// until the start-up task invalidates the provider.
extern const FutureProvider<std::shared_ptr<FirebaseMessagingService>> firebaseMessagingServiceProvider;

} // namespace ql
