#pragma once

#include "domain/repositories/org_code_repository.h"
#include "domain/repositories/org_settings_repository.h"
#include "kernel/providers/provider.h"

#include <memory>

namespace ql::data {

class OrgSettingsRemoteDataSource;

/// Resolves organisation codes through the REST library's organisation API, and records the region and
/// the code in the session. Both are looked up at every call.
class OrgCodeRepositoryImpl final : public OrgCodeRepository {
public:
    explicit OrgCodeRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<rest::QLCompanyCodeDto> getCompanyInfo(QString code) override;

private:
    Ref m_ref;
};

/// The member's alert sounds, through the data source looked up at every call (so a new region or
/// environment is followed). Calls need a current account in the session.
class OrgSettingsRepositoryImpl final : public OrgSettingsRepository {
public:
    explicit OrgSettingsRepositoryImpl(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<NotificationSettingModel> getNotificationSettings() override;
    QCoro::Task<NotificationSettingModel> patchNotificationSettings(json::Json changes) override;

private:
    QCoro::Task<std::shared_ptr<OrgSettingsRemoteDataSource>> source() const;

    Ref m_ref;
};

} // namespace ql::data
