/*
 * Reads and changes the notification preferences on one path; both calls return the settings the
 * server replies with.
 */
#include "data/datasources/remote/user/org_settings_remote_data_source.h"

#include "kernel/errors.h"

using namespace Qt::StringLiterals;

namespace ql::data {

namespace {
const QString kPreferences = u"/contacts/preferences"_s;
}

const Provider<std::shared_ptr<OrgSettingsRemoteDataSource>> orgSettingsRemoteDataSourceProvider =
    remoteDataSourceProvider<OrgSettingsRemoteDataSource>("orgSettingsRemoteDataSourceProvider", ClientUse::watch);

QCoro::Task<NotificationSettingModel> OrgSettingsRemoteDataSource::getNotificationSettings() const
{
    co_return co_await fetch<NotificationSettingModel>(options("GET", kPreferences));
}

QCoro::Task<NotificationSettingModel> OrgSettingsRemoteDataSource::patchNotificationSettings(json::Json changes) const
{
    // Checked before the request is built, so a wrong argument sends nothing. An array, a text or
    // null throws, while an empty object {} passes. As this is a coroutine, the exception reaches
    // the caller when the task is awaited.
    if (!changes.is_object())
        throw ArgumentError("patchNotificationSettings: the changes must be a JSON object");
    rest::RequestOptions call = options("PATCH", kPreferences);
    call.body = rest::RequestBody::fromJson(std::move(changes));
    co_return co_await fetch<NotificationSettingModel>(std::move(call));
}

} // namespace ql::data
