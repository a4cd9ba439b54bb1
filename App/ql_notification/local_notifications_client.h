#pragma once

#include "kernel/providers/provider.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql::platform {
class NotificationServer;
}

namespace ql::notification {

/// A click on a notification: the app's id for it, the action (empty for the notification itself) and
/// the payload it was shown with.
struct NotificationResponse {
    int id = 0;
    QString actionId;
    std::optional<QString> payload;
};

/// The app's notification client: shows notifications under the app's own ids with a payload text,
/// and hands clicks back with that payload. Showing an id again replaces the earlier notification (the
/// server's id last given for that id is the one replaced), and a click on any notification still open
/// under that id hands back the payload of the newest showing (a server that made a new notification
/// instead of replacing, or two showings under way at once, leave more than one). Each notification
/// offers the "default" action (the click on it), labelled with the current texts' "Open".
class LocalNotificationsClient : public QObject {
    Q_OBJECT
public:
    using TapCallback = std::function<void(const NotificationResponse&)>;

    static QString appName() { return QStringLiteral("Quillorane"); }
    static QString logTag() { return QStringLiteral("LocalNotificationsClient"); }

    /// `defaultActionLabel` gives the label of the default action at each showing.
    LocalNotificationsClient(std::shared_ptr<platform::NotificationServer> server, std::function<QString()> defaultActionLabel,
                             QObject* parent = nullptr);
    ~LocalNotificationsClient() override;

    /// Clicks go to `onTap` from now on (the latest call counts).
    void initialize(TapCallback onTap);
    bool initialized() const { return static_cast<bool>(m_onTap); }

    /// Shows a notification; absent title and body show empty. With no notification server and no tray
    /// icon the notification is dropped with one warning; another failure of the server reaches the caller.
    QCoro::Task<void> show(int id, std::optional<QString> title, std::optional<QString> body, std::optional<QString> payload);

private:
    struct Latest {
        quint64 showing = 0;
        std::optional<QString> payload;
    };
    void onAction(quint32 serverId, const QString& actionKey);
    void onClosed(quint32 serverId);

    std::shared_ptr<platform::NotificationServer> m_server;
    std::function<QString()> m_defaultActionLabel;
    TapCallback m_onTap;
    QHash<quint32, int> m_shown;     ///< app id by server id, of every notification still open
    QHash<int, quint32> m_serverIds; ///< the latest server id by app id
    QHash<int, Latest> m_latest;     ///< the newest showing's payload by app id
    quint64 m_showings = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The one notification client of the process, over `notificationServerProvider`.
extern const Provider<std::shared_ptr<LocalNotificationsClient>> localNotificationsClientProvider;

} // namespace ql::notification
