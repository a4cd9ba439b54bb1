#pragma once

// What the chat screens contribute to the app's navigation: their routes with their path and extra keys,
// the reading of a chat route's state, and the router they navigate with (the app's own, installed at
// start-up).

#include "kernel/providers/provider.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_secure_messaging/routing/ql_push_notification_handler.h"
#include "router/app_router.h"
#include "router/navigator_key.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ql::sm {

/// The names of the chat routes.
struct QLChatRouteNames {
    static inline const QString chat = QStringLiteral("chat");
    static inline const QString chatDetail = QStringLiteral("chatDetail");
    static inline const QString directory = QStringLiteral("directory");
    static inline const QString chatList = QStringLiteral("chatList");
    static inline const QString awayMessage = QStringLiteral("awayMessage");
};

/// The path parameters of the chat routes.
struct RouterPathParameterKeys {
    const QString contextString = QStringLiteral("contextString");
    const QString organizationId = QStringLiteral("organizationId");
};

/// The members of a chat route's extra (a map of text to value).
struct RouterExtraKeys {
    const QString appBarTitle = QStringLiteral("appBarTitle");
    const QString channel = QStringLiteral("channel");
    const QString conversation = QStringLiteral("conversation");
};

struct RouterKeys {
    static const RouterPathParameterKeys pathParameterKeys;
    static const RouterExtraKeys extraKeys;
};

/// Reads a chat route's state: path parameters percent-decoded (empty when absent), extra members
/// (none when the extra or the member is absent).
class RouterStateX {
public:
    explicit RouterStateX(const router::RouteState& state) : m_state(state) {}

    QString organizationId() const;
    QString contextString() const;
    std::optional<QString> channel() const;
    std::optional<QString> appBarTitle() const;
    std::optional<QLConversation> conversation() const;

private:
    const router::RouteState& m_state;
};

/// The page address of a chat screen (by its QML file name) in the chat screens' module.
QString qlChatScreenUrl(const QString& name);

/// The chat routes, in matching order: chat "/:organizationId/chat/:contextString" with chatDetail
/// ".../detail", directory "/chat/contact/directory", chatList "/chats/:organizationId" with awayMessage
/// ".../settings", each a screen of the chat screens' module. A chat route without its "channel" and
/// "appBarTitle" extras, and a chat detail route of a chat the cache does not hold, show the router's error page.
std::vector<router::Route> qlSecureMessagingRoutes(Ref ref);

/// The chat routes, appended at the end of the app's route table.
extern const Provider<std::shared_ptr<const std::vector<router::Route>>> qlSecureMessagingRoutesProvider;

/// The router the chat screens navigate with. Fails with `UnsupportedError` until the desktop start-up
/// overrides it with the app's router.
extern const Provider<std::shared_ptr<router::AppRouter>> qlRouterProvider;

/// The app's root navigator key, where the chat engine takes a context without a screen of its own.
/// Fails with `UnsupportedError` until the desktop start-up overrides it with the app's key.
extern const Provider<std::shared_ptr<router::NavigatorKey>> qlAppNavKeyProvider;

} // namespace ql::sm
