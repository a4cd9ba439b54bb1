#pragma once

#include "domain/entities/notification_setting_entity.h"
#include "kernel/providers/provider.h"

namespace ql::alerts {

/// The member's alert sounds from "/contacts/preferences"; the managed "prioritySound" and
/// "criticalSound" win over the stored ones, and an absent priority or critical sound reads "default".
/// Kept once fetched.
extern const FutureProvider<data::NotificationSettingEntity> getNotificationSettingsProvider;

} // namespace ql::alerts
