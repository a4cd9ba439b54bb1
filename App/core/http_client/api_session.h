#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/database/ql_account.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/ql_environment.h"

#include <QString>

#include <memory>
#include <optional>

namespace ql {

/// What the address builder reads of the session. The session implements it; tests use a plain one.
class ApiSession {
public:
    virtual ~ApiSession() = default;

    /// The account whose data the app shows; none after a full sign-out.
    virtual const std::optional<rest::QLAccount>& currentAccount() const = 0;
    /// The region chosen before an account exists.
    virtual rest::QLRegion deviceRegion() const = 0;
    /// The stored environment text ("Environment.prod"); empty when none is stored.
    virtual QString getEnv() = 0;
    /// The current organisation's settings; none before a sign-in stored them.
    virtual std::optional<rest::QLOrganizationSettingsDto> getOrgSettings() const = 0;
    /// The access token of the account store's current account; none without authorization.
    virtual std::optional<QString> getToken() const = 0;
};

/// The session of the session start-up task (session::sessionManagerProvider), as the address builder
/// sees it. Reading it before the session exists fails with StateError.
extern const Provider<std::shared_ptr<ApiSession>> apiSessionProvider;

} // namespace ql
