#include "ql_secure_messaging/ql_chat_session_parts.h"

namespace ql::sm {

namespace {

class NoChatSessionParts final : public QLChatSessionParts {
public:
    QCoro::Task<void> unsubscribeAll() override { co_return; }
    void refreshKeySets() override {}
    void invalidateChatState() override {}
};

} // namespace

const Provider<std::shared_ptr<QLChatSessionParts>> qlChatSessionPartsProvider(
    "qlChatSessionPartsProvider",
    [](Ref&) -> std::shared_ptr<QLChatSessionParts> { return std::make_shared<NoChatSessionParts>(); });

} // namespace ql::sm
