#pragma once

// The chat push handler: decides whether a push concerns chat, shows the chat's desktop notification
// and opens a chat when that notification is tapped.

#include "kernel/json/json.h"
#include "kernel/providers/provider.h"
#include "platform/push/remote_message.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::sm {

/// Every push the push service delivers is offered to it with the kind of delivery ("onMessage",
/// "onBackgroundMessage", "getInitialMessage", "onMessageOpenedApp"); taps on its notifications come back
/// through `handleNotificationTapPayload`. One per provider container.
class QLSecureMessagingPushNotificationHandler {
public:
    static QString logTag() { return QStringLiteral("[QL_SM_PUSH_HANDLER]"); }
    static QString notificationTitle() { return QStringLiteral("Quillorane Secure Messaging"); }
    static QString invitationBody() { return QStringLiteral("You have been added to a chat"); }
    static QString newMessageBody() { return QStringLiteral("New secure message"); }

    /// A handler without a container: every question it would ask of a provider is answered empty.
    QLSecureMessagingPushNotificationHandler() = default;
    explicit QLSecureMessagingPushNotificationHandler(Ref ref);
    virtual ~QLSecureMessagingPushNotificationHandler() = default;

    /// Handles a push that concerns chat: a foreground push is handled without waiting, a background push
    /// is awaited. Never fails.
    virtual QCoro::Task<void> handleFirebaseMessage(QString kind, RemoteMessage message);
    /// Returns at once on desktops (no notification launched the app there).
    QCoro::Task<void> checkLocalNotificationAppLaunchDetails();

    static bool doesFirebasePushNotificationMessageConcernSecureMessaging(const RemoteMessage& message);
    static bool isMessageDataOfTypeChatInvitation(const json::Json& data);
    static bool isMessageDataOfTypeNewMessage(const json::Json& data);
    static QString extractChatContextStringFromMessageData(const json::Json& data);
    bool isContactIncludedInInvite(const json::Json& data) const;
    bool didCurrentContactInitiatePush(const json::Json& data) const;
    /// The contact id of the cached chat device record; empty without one.
    QString getMyContactId() const;
    /// Whether the router shows that chat or its detail page (decoded path segments compared).
    bool isCurrentRouteChatScreen(const QString& contextString) const;
    /// Whether the main window is shown: visible (not in the tray) and not minimised. Without a main
    /// window installed only the route counts.
    bool isWindowShown() const;
    /// Whether the member looks at that chat: the window shown and the chat (or its detail page) on top.
    bool isChatInView(const QString& contextString) const;

    /// Shows the chat's notification (title "Quillorane Secure Messaging", payload {"data", "_ts"}).
    QCoro::Task<void> showLocalNotification(int id, QString body, json::Json data);
    /// The notification id of a chat: the same for the same context string during a run, never one of the
    /// app's own notification ids (0 to 9999).
    static int notificationIdentifier(const QString& contextString);
    /// Whether a tapped notification's payload is a chat notification's (a JSON object with "data" and "_ts").
    static bool isChatNotificationPayload(const QString& payload);
    /// A tap on a chat notification: opens its chat once per "_ts". A tap that opens nothing logs why.
    void handleNotificationTapPayload(const QString& payload);

    /// Opens the chat: the facade initialised, nothing when it is on screen, else `pushChat` with the
    /// cached conversation or a placeholder of the current account's organisation. An empty context
    /// string opens nothing.
    QCoro::Task<void> navigateToChat(QString contextString);

    /// The last handled tap's "_ts"; -1 before the first.
    qint64 lastTapTimestamp() const { return m_lastTapTimestamp; }

private:
    QCoro::Task<void> onForegroundMessage(json::Json data);
    QCoro::Task<void> onBackgroundMessage(json::Json data);
    QCoro::Task<void> openTappedChat(QString contextString);
    void show(const QString& contextString, const QString& body, const json::Json& data);

    std::optional<Ref> m_ref;
    RemoteMessage m_message;
    qint64 m_lastTapTimestamp = -1;
};

extern const Provider<std::shared_ptr<QLSecureMessagingPushNotificationHandler>> qlSecureMessagingPushNotificationHandler;

} // namespace ql::sm
