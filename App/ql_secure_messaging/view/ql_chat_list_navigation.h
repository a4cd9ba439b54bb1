#pragma once

// Where the chat list leads, through the chat routes' router extension on the engine's router: a chat,
// the directory in create mode, the away-message settings.

#include "kernel/providers/ref.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::sm {

/// Opens the chat of a row (organisation id empty when absent).
QCoro::Task<void> chatListOpenChat(Ref ref, QString organizationId, QLConversation conversation);
/// Opens the directory to make a new chat.
QCoro::Task<void> chatListOpenNewChat(Ref ref);
/// Opens the member's away-message settings under the chat list of the organisation.
QCoro::Task<void> chatListOpenAwaySettings(Ref ref, QString organizationId);

} // namespace ql::sm
