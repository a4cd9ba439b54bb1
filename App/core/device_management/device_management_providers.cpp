/*
 * Decides from the managed values whether the run starts with an automatic sign-in under way; a
 * lone user name or password does not.
 */
#include "core/device_management/device_management_providers.h"

namespace ql::device_management {

std::shared_ptr<IsAutoLoginInProcess> IsAutoLoginInProcess::build(Ref& ref)
{
    const bool started =
        ref.read(deviceManagementIsSSOProvider)
        || (!ref.read(deviceManagementUsernameProvider).isEmpty() && !ref.read(deviceManagementPasswordProvider).isEmpty());
    return std::make_shared<IsAutoLoginInProcess>(started);
}

} // namespace ql::device_management
