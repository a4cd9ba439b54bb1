#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/device_models.h"

namespace ql::data {

/// The member's alert sounds ("/contacts/preferences"). Stateless; failures reach the caller unchanged.
class OrgSettingsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/contacts/preferences".
    QCoro::Task<NotificationSettingModel> getNotificationSettings() const;
    /// PATCH "/contacts/preferences" with the changes, a JSON object, as the body.
    QCoro::Task<NotificationSettingModel> patchNotificationSettings(json::Json changes) const;
};

/// Built from the shared HTTP client and the API configuration, both watched; disposed when unused.
extern const Provider<std::shared_ptr<OrgSettingsRemoteDataSource>> orgSettingsRemoteDataSourceProvider;

} // namespace ql::data
