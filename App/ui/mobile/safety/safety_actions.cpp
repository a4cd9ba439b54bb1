#include "ui/mobile/safety/safety_actions.h"

namespace ql::safety {

const Provider<std::shared_ptr<SafetyActions>> safetyActionsProvider(
    "safetyActionsProvider", [](Ref&) { return std::make_shared<SafetyActions>(); });

} // namespace ql::safety
