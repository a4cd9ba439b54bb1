#pragma once

#include "kernel/json/json.h"
#include "kernel/providers/provider.h"
#include "platform/push/remote_message.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {

namespace notification {
struct NotificationResponse;
}

/// The app's desktop notifications: alert notifications, the digest of a burst, and the taps on them,
/// which reach `selectNotificationSubject` and `selectNotificationStream` as payload texts.
class LocalNotificationService {
public:
    static inline const QString kDigestAction = QStringLiteral("notificationDigest");
    /// The journey check-in notification's fixed id and payload.
    static constexpr int kSafetyNotificationId = 100;
    static inline const QString kSafetyPayload = QStringLiteral("escortlineCheckInLocalNotification");
    /// The SOS notification's fixed id (a failure replaces the SOS it was) and its payload's action.
    static constexpr int kSosNotificationId = 101;
    static inline const QString kSosAction = QStringLiteral("sosAlarm");

    explicit LocalNotificationService(Ref ref);
    virtual ~LocalNotificationService() = default;

    /// Routes the notification client's taps to the tap streams. A failure reaches the caller.
    QCoro::Task<void> init();
    bool initialized() const { return m_initialized; }

    /// Runs the platform set-up once; on this desktop it only notes that it ran.
    void setupLocalNotifications() { m_setUp = true; }
    bool isSetUp() const { return m_setUp; }

    /// Shows one notification; `data` becomes its payload as JSON text. Not waited for: a failure of the
    /// notification client reaches the handler of unhandled errors.
    virtual void showLocalNotification(int id, std::optional<QString> title, std::optional<QString> body,
                                       std::optional<json::Json> data = std::nullopt);
    /// "You have <count> new messages" (localised while a page is shown), a random id below 10000, the
    /// payload {"action": "notificationDigest"}.
    virtual void showNotificationDigest(int count);

    /// A tap as the client reports it: only a tap on the notification itself with a payload counts; it
    /// is written to standard output and added to both tap streams.
    static void onDidReceiveNotificationResponse(const notification::NotificationResponse& response);
    /// A random notification id from 0 to 9999, never the journey's 100 nor the SOS's 101.
    static int randomNotificationId();

    /// The alert path of a foreground push: without a "messageId" nothing; else the alert's detail is
    /// fetched, an alert that opens by itself is opened with its flags, another one that is to be notified
    /// is shown when the push has a notification part (its title and body, the push's data as payload),
    /// and in every case the alert is added to the inbox (not waited for). A failed detail reaches the
    /// caller, and nothing is shown or added.
    virtual QCoro::Task<void> processRemoteMessage(RemoteMessage message);

    /// Shows the journey check-in notification (id 100, payload "escortlineCheckInLocalNotification") and
    /// makes sure the one journey listener of the run hears taps on it: each opens the running journey.
    virtual QCoro::Task<void> showNotificationForSafety(QString title, QString body);

    /// Shows the SOS notification (id 101, payload {"action": "sosAlarm"}); its tap shows the SOS page.
    virtual void showNotificationForSos(QString title, QString body);

private:
    Ref m_ref;
    bool m_initialized = false;
    bool m_setUp = false;
};

/// The local-notification service after its `init`. A failed initialisation is held until the start-up
/// task invalidates the provider.
extern const FutureProvider<std::shared_ptr<LocalNotificationService>> localNotificationsServiceProvider;

} // namespace ql
