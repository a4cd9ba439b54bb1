/*
 * Builds the member's alert sounds by laying managed values over the server's record, tone by
 * tone.
 */
#include "domain/entities/notification_setting_entity.h"

namespace ql::data {

NotificationSettingEntity NotificationSettingEntity::fromModel(const NotificationSettingModel& model,
                                                               const std::optional<QString>& managedPrioritySound,
                                                               const std::optional<QString>& managedCriticalSound)
{
    const auto pick = [](const std::optional<QString>& managed, const std::optional<QString>& server) {
        // Only absence falls through, so a managed empty string still wins over the server's tone;
        // the default needs both to be absent.
        return managed.value_or(server.value_or(defaultSound()));
    };
    return {pick(managedPrioritySound, model.prioritySound), model.nonPrioritySound,
            pick(managedCriticalSound, model.criticalSound)};
}

} // namespace ql::data
