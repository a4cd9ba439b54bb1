#pragma once

// Navigation into the chat screens on the app's router, by route name.

#include "ql_secure_messaging/models/ql_conversation.h"
#include "router/app_router.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::sm {

class QLSecureMessagingCache;
class QLPubNubService;

/// The chat navigation operations on the app's router (read through `qlRouterProvider`).
namespace RouterExtension {

/// Pushes the chat at once (extras "channel" and "appBarTitle" from the conversation). When the cache
/// does not hold the chat, joins it (channel name "dummy") without waiting: a failed join pops back to
/// the organisation's chat list; a joined chat replaces the top route while that chat is still on top.
QCoro::Task<void> pushChat(std::shared_ptr<router::AppRouter> router, QString organizationId, QLConversation conversation,
                           std::shared_ptr<QLSecureMessagingCache> cache, std::shared_ptr<QLPubNubService> pubSub);
/// Replaces the top route by the route "chat" of the conversation.
void pushChatReplacement(router::AppRouter& router, const QString& organizationId, const QLConversation& conversation);
/// Pops while something can be popped and the location is not the organisation's chat list. Stops when a
/// page refuses to be popped.
QCoro::Task<void> popUntilChatList(std::shared_ptr<router::AppRouter> router, QString organizationId);
/// Whether the current location contains "/chat/".
bool isChatRoute(const router::AppRouter& router);
/// Whether the current location is a chat route whose last segment, decoded, is `contextString`.
bool isConversationOnCurrentRoute(const router::AppRouter& router, const QString& contextString);
QCoro::Task<void> pushChatList(std::shared_ptr<router::AppRouter> router, QString organizationId);
QCoro::Task<void> pushChatDetails(std::shared_ptr<router::AppRouter> router, QString organizationId, QString contextString);
/// Pushes the contact directory: adding people to `conversation`, or creating a chat without one.
QCoro::Task<void> pushDirectory(std::shared_ptr<router::AppRouter> router,
                                std::optional<QLConversation> conversation = std::nullopt);
QCoro::Task<void> pushAwayMessageSettings(std::shared_ptr<router::AppRouter> router, QString organizationId);

/// The decoded segments of the current location's path ("/a/b%2Fc" gives "", "a", "b/c").
QStringList currentSegments(const router::AppRouter& router);

} // namespace RouterExtension

} // namespace ql::sm
