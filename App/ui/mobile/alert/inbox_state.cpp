#include "ui/mobile/alert/inbox_state.h"

namespace ql::alerts {

const StateProvider<std::optional<MessageId>> messageIdProvider("messageIdProvider",
                                                                [](Ref&) { return std::optional<MessageId>(); });

const StateProvider<bool> scrollToTopProvider("scrollToTopProvider", [](Ref&) { return false; });

QCoro::Task<void> MessageList::refreshMessages()
{
    co_return;
}

const Provider<std::shared_ptr<MessageList>> messageListNotifierProvider(
    "messageListNotifierProvider", [](Ref&) { return std::make_shared<MessageList>(); });

} // namespace ql::alerts
