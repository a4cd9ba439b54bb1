#pragma once

// Where the directory and the chat details go when they are done: the new chat in place of the
// directory, or back down to the chat list of an organisation.

#include "router/app_router.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::sm {

/// The chat list's location for an organisation: "/chats/<organisation id>".
QString chatListLocation(const QString& organizationId);
/// A conversation's location: "/<organisation id>/chat/<context string>".
QString chatLocation(const QString& organizationId, const QString& contextString);

/// Pops while a page can be popped and the top page is not the chat list of `organizationId`.
QCoro::Task<void> popUntilChatList(router::AppRouter& router, QString organizationId);
/// Replaces the top page with the conversation (its channel and name as the page's extras).
QCoro::Task<void> replaceWithChat(router::AppRouter& router, QString organizationId, QLConversation conversation);

} // namespace ql::sm
