#pragma once

#include "data/models/device_models.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_environment.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::data {

/// Sign-in (password, single sign-on, registration link, a carried-over authorization), the member's own
/// contact, the organisation lookup, push registration and the sign-out of one account. Every sign-in
/// ends the same way: contact, organisation settings, the session's current account and client id, the
/// push token and the device registration.
class UserRepository {
public:
    virtual ~UserRepository() = default;

    virtual QCoro::Task<rest::QLAuthorizationDto> login(QString username, QString password, QString organizationId) = 0;
    virtual QCoro::Task<rest::QLAuthorizationDto> ssoLogin(QString encryptedSsoKey) = 0;
    /// Fails with a QLAppException of code 9000 when the reply names an account that was already stored.
    virtual QCoro::Task<rest::QLAuthorizationDto> autoSignup(QString organizationId, QString contactId, QString time, QString key,
                                                             rest::QLRegion region) = 0;
    /// Stores `authorization`, refreshes it and completes the sign-in with the refreshed one.
    virtual QCoro::Task<rest::QLAuthorizationDto> loginWithAuthorization(rest::QLAuthorizationDto authorization) = 0;
    /// GET "/contacts/me", retried (5 attempts in all).
    virtual QCoro::Task<rest::QLMyContactDto> getMe() = 0;
    virtual QCoro::Task<OrganizationModel> getOrganizationById(QString organizationId) = 0;
    /// Registers or updates this device for push; the server's device id, none without a token, an
    /// authorization or an id in the reply.
    virtual QCoro::Task<std::optional<QString>> updateDevice(std::optional<QString> token, QString provider) = 0;
    /// Signs the account out of the session and of the server; an unauthorised reply is ignored.
    virtual QCoro::Task<void> signOut(QString individualAccountId) = 0;
};

/// The one user repository of the run.
extern const Provider<std::shared_ptr<UserRepository>> userRepositoryProvider;

} // namespace ql::data
