/*
 * Resolves organisation codes and reads or changes the member's notification settings. A resolved
 * code also sets the device region in the session and is stored there under orgCodeKey(). The
 * settings calls go through source(), which waits for the session and insists on a current account
 * before it hands out the data source.
 */
#include "data/repositories/organization_repositories_impl.h"

#include "core/http_client/session_providers.h"
#include "data/datasources/remote/user/org_settings_remote_data_source.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_rest_api/api/ql_org_api.h"

namespace ql::data {

const Provider<std::shared_ptr<OrgCodeRepository>>
    orgCodeRepositoryProvider("orgCodeRepositoryProvider", [](Ref& ref) -> std::shared_ptr<OrgCodeRepository> {
        return std::make_shared<OrgCodeRepositoryImpl>(ref);
    });

const Provider<std::shared_ptr<OrgSettingsRepository>>
    orgSettingsRepositoryProvider("orgSettingsRepositoryProvider", [](Ref& ref) -> std::shared_ptr<OrgSettingsRepository> {
        return std::make_shared<OrgSettingsRepositoryImpl>(ref);
    });

QCoro::Task<rest::QLCompanyCodeDto> OrgCodeRepositoryImpl::getCompanyInfo(QString code)
{
    // The lookup comes first, so a code that fails to resolve changes neither the region nor the
    // stored code. The code is not moved, because it is needed again for storage.
    const rest::QLCompanyCodeDto info = co_await m_ref.read(rest::qlOrgApiProvider)->getCompanyInfoByCode(code);
    const auto session = co_await m_ref.future(session::sessionManagerProvider);
    // Any region other than eu is recorded as us.
    co_await session->setDeviceRegion(info.region == rest::QLRegion::eu ? rest::QLRegion::eu : rest::QLRegion::us);
    spawn(session->keyValueStorage().putString(orgCodeKey(), code)); // not waited for
    co_return info;
}

QCoro::Task<std::shared_ptr<OrgSettingsRemoteDataSource>> OrgSettingsRepositoryImpl::source() const
{
    const auto session = co_await m_ref.future(session::sessionManagerProvider);
    // Checked at each call, since the account can change between calls; the StateError reaches the
    // caller before the settings source is asked for anything.
    if (!session->currentAccount())
        throw StateError("OrgSettingsRepository: no current account");
    co_return m_ref.read(orgSettingsRemoteDataSourceProvider);
}

QCoro::Task<NotificationSettingModel> OrgSettingsRepositoryImpl::getNotificationSettings()
{
    const auto remote = co_await source();
    co_return co_await remote->getNotificationSettings();
}

QCoro::Task<NotificationSettingModel> OrgSettingsRepositoryImpl::patchNotificationSettings(json::Json changes)
{
    const auto remote = co_await source();
    co_return co_await remote->patchNotificationSettings(std::move(changes));
}

} // namespace ql::data
