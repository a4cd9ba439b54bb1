#include "ui/mobile/alert/message_list.h"

namespace ql::alerts {

const Provider<AsyncValue<MessageListState>> messageListProvider(
    "messageListProvider", [](Ref&) { return AsyncValue<MessageListState>::data(MessageListState{}); });

const Provider<std::shared_ptr<MessageFormOpener>> messageFormOpenerProvider(
    "messageFormOpenerProvider", [](Ref&) { return std::make_shared<MessageFormOpener>(); });

} // namespace ql::alerts
