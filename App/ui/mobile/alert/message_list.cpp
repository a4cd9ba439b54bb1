#include "ui/mobile/alert/message_list.h"

namespace ql::alerts {

const Provider<AsyncValue<MessageListState>> messageListProvider(
    "messageListProvider", [](Ref&) { return AsyncValue<MessageListState>::data(MessageListState{}); });

} // namespace ql::alerts
