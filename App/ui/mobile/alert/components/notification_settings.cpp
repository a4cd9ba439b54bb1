/*
 * Fetches the stored alert sound settings and combines them with the two sounds that device
 * management may prescribe.
 */
#include "ui/mobile/alert/components/notification_settings.h"

#include "core/device_management/device_management_providers.h"
#include "domain/repositories/org_settings_repository.h"
#include "kernel/providers/provider_container.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

const FutureProvider<data::NotificationSettingEntity> getNotificationSettingsProvider(
    "getNotificationSettingsProvider", [](Ref ref) -> QCoro::Task<data::NotificationSettingEntity> {
        const auto managed = ref.read(device_management::deviceManagementProvider);
        // Both managed sounds are read before the request, so they are those in force when the
        // fetch began; a change during the wait does not reach this result.
        const auto prioritySound = managed->getStringValue(u"prioritySound"_s);
        const auto criticalSound = managed->getStringValue(u"criticalSound"_s);
        const auto model = co_await ref.read(data::orgSettingsRepositoryProvider)->getNotificationSettings();
        co_return data::NotificationSettingEntity::fromModel(model, prioritySound, criticalSound);
    });

} // namespace ql::alerts
