#pragma once

#include "kernel/providers/ref.h"

#include <memory>

namespace ql::sm {

class QLPubSubChatState;

/// What the publish/subscribe client hands on, served by the facade (joining a chat, a contact's
/// details), the chat list (a joined chat) and the last message times. The rest does nothing.
std::shared_ptr<QLPubSubChatState> makeChatStateBridge(Ref ref);

} // namespace ql::sm
