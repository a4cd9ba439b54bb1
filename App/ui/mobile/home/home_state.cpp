#include "ui/mobile/home/home_state.h"

#include "kernel/providers/provider_container.h"

namespace ql::home {

const StateProvider<int> homeTabProvider("homeTabProvider", [](Ref&) { return 0; });

} // namespace ql::home
