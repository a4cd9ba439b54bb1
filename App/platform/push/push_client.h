#pragma once

#include "kernel/json/json.h"
#include "platform/push/remote_message.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace ql {

/// The member's answer to the notification permission request.
enum class PushAuthorizationStatus { notDetermined, denied, authorized, provisional };

/// What the permission request asks for.
struct PushPermissionRequest {
    bool alert = true;
    bool badge = true;
    bool sound = true;
    bool announcement = false;
    bool carPlay = false;
    bool criticalAlert = false;
    bool provisional = false;
};

/// How a push that arrives in the foreground is presented.
struct PushPresentationOptions {
    bool alert = false;
    bool badge = false;
    bool sound = false;
};

/// The push service's client on this device: the installation's push token, the permission, and the
/// pushes it delivers. Foreground pushes arrive as `message`, taps on system-shown push notifications as
/// `messageOpenedApp`, the push that launched the program through `getInitialMessage`, and pushes in the
/// background through the registered background handler. The `deliver…` calls are how pushes enter:
/// tests call them, and so does whatever brings this desktop its pushes (`deliverPublishedPush`).
class PushClient : public QObject {
    Q_OBJECT
public:
    using BackgroundHandler = std::function<QCoro::Task<void>(RemoteMessage)>;

    ~PushClient() override = default;

    /// Readies the client. This build's client needs no project options.
    virtual QCoro::Task<void> initializeApp();
    /// This installation's push token, made on the first request and the same until it is deleted.
    virtual QCoro::Task<QString> getToken() = 0;
    /// Deletes the token at the push service; the next request makes a new one.
    virtual QCoro::Task<void> deleteToken() = 0;
    /// This installation's identifier: made once, kept across sign-outs and token deletions.
    virtual QCoro::Task<QString> getInstallationId() = 0;
    /// Asks for permission to show notifications. This desktop shows them without asking: authorised.
    virtual QCoro::Task<PushAuthorizationStatus> requestPermission(PushPermissionRequest request);

    void setForegroundNotificationPresentationOptions(PushPresentationOptions options) { m_presentation = options; }
    PushPresentationOptions foregroundPresentationOptions() const { return m_presentation; }

    /// The push whose tap launched the program; handed out once, none after that.
    virtual QCoro::Task<std::optional<RemoteMessage>> getInitialMessage();
    /// The handler of pushes delivered while the program is in the background (the latest call counts).
    void onBackgroundMessage(BackgroundHandler handler) { m_background = std::move(handler); }
    bool hasBackgroundHandler() const { return static_cast<bool>(m_background); }

    /// A push for the running program.
    void deliverForeground(const RemoteMessage& message) { Q_EMIT this->message(message); }
    /// A tap on a push notification the system showed while the program ran.
    void deliverOpenedApp(const RemoteMessage& message) { Q_EMIT messageOpenedApp(message); }
    /// The push whose tap launched the program, for the next `getInitialMessage`.
    void setInitialMessage(std::optional<RemoteMessage> message) { m_initial = std::move(message); }
    /// A push while the program is in the background: runs the background handler (nothing without one).
    QCoro::Task<void> deliverBackground(RemoteMessage message);
    /// A chat push published on a chat's push channel by another member's device: its push-service data
    /// ("pn_fcm" → "android" → "data", text members only) arrives as a foreground push, with
    /// `messageId` as its identifier. False, and nothing delivered, when the payload has no such data.
    bool deliverPublishedPush(const json::Json& published, std::optional<QString> messageId = std::nullopt);

Q_SIGNALS:
    void message(const ql::RemoteMessage& message);
    void messageOpenedApp(const ql::RemoteMessage& message);

private:
    PushPresentationOptions m_presentation;
    std::optional<RemoteMessage> m_initial;
    BackgroundHandler m_background;
};

} // namespace ql
