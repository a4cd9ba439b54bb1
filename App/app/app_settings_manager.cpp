/*
 * Answers requests for system settings: the location one only invalidates a provider, the
 * application one fails.
 */
#include "app/app_settings_manager.h"

#include "core/location/location_services.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

namespace ql::app {

QCoro::Task<void> AppSettingsManager::openLocationSettings()
{
    m_ref.invalidate(location::locationSettingsHasErrorProvider);
    co_return;
}

QCoro::Task<void> AppSettingsManager::openSettings()
{
    throw UnsupportedError(kOpenSettingsUnsupported);
    // Never reached, but it makes this function a coroutine, so the exception is held in the task.
    co_return;
}

const Provider<std::shared_ptr<AppSettingsManager>> appSettingsManagerProvider("appSettingsManagerProvider", [](Ref& ref) {
    return std::make_shared<AppSettingsManager>(ref);
});

} // namespace ql::app
