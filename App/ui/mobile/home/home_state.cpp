#include "ui/mobile/home/home_state.h"

#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"

namespace ql::home {

const StateProvider<int> homeTabProvider("homeTabProvider", [](Ref&) { return 0; });

const Provider<std::optional<rest::QLOrganizationSettingsDto>> sessionOrgSettingsProvider(
    "sessionOrgSettingsProvider",
    [](Ref& ref) { return ref.watch(session::sessionManagerChangeNotifierProvider)->getOrgSettings(); });

} // namespace ql::home
