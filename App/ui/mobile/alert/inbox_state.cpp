/*
 * Defines the app-wide inbox providers: the selection and the way back start as none and the
 * scroll request as false, until other code sets them.
 */
#include "ui/mobile/alert/inbox_state.h"

namespace ql::alerts {

const StateProvider<std::optional<MessageId>> messageIdProvider("messageIdProvider",
                                                                [](Ref&) { return std::optional<MessageId>(); });

const StateProvider<std::optional<AlertReturn>> alertReturnProvider("alertReturnProvider",
                                                                   [](Ref&) { return std::optional<AlertReturn>(); });

const StateProvider<bool> scrollToTopProvider("scrollToTopProvider", [](Ref&) { return false; });

} // namespace ql::alerts
