#pragma once

#include "kernel/providers/provider.h"
#include "ql_secure_messaging/models/ql_chat_user.h"

namespace ql::sm {

/// The signed-in member as a chat view user: the empty user without an own contact, else the chat
/// cache's contact of the own contact id, else {own contact id, names, {"isActive": true}}. Built from
/// the account store's current account: whoever changes the account's contact invalidates it.
extern const Provider<ChatUser> qlChatUserProvider;

} // namespace ql::sm
