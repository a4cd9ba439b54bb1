#pragma once

#include "data/models/device_models.h"
#include "kernel/json/json.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::data {

/// The member's alert sounds on the server.
class OrgSettingsRepository {
public:
    virtual ~OrgSettingsRepository() = default;

    virtual QCoro::Task<NotificationSettingModel> getNotificationSettings() = 0;
    /// Sends the changes (a JSON object of preference names to values) and returns the stored settings.
    virtual QCoro::Task<NotificationSettingModel> patchNotificationSettings(json::Json changes) = 0;
};

/// The one alert-sounds repository of the run.
extern const Provider<std::shared_ptr<OrgSettingsRepository>> orgSettingsRepositoryProvider;

} // namespace ql::data
