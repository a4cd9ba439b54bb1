#pragma once

#include "data/models/device_models.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_environment.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::data {

/// The sign-in calls of the REST library and this app's organisation lookup, each looked up at the time
/// of the call; what the replies do to the account store is the interceptor's work. Failures reach the
/// caller unchanged.
class LoginRemoteDataSource {
public:
    explicit LoginRemoteDataSource(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<rest::QLAuthorizationDto> login(QString username, QString password, QString organizationId) const;
    QCoro::Task<rest::QLAuthorizationDto> ssoLogin(QString encryptedSsoKey) const;
    /// Sets the session's device region to `region` first, then sends the auto sign-up request.
    QCoro::Task<rest::QLAuthorizationDto> autoSignup(QString organizationId, QString contactId, QString time, QString key,
                                                     rest::QLRegion region) const;
    QCoro::Task<rest::QLAuthorizationDto> refreshToken() const;
    QCoro::Task<rest::QLMyContactDto> getMe() const;
    QCoro::Task<OrganizationModel> getOrganizationById(QString organizationId) const;
    /// Signs the account out of the session, then out of secure messaging and the server (the sign-out
    /// request carries that account's token); the session's current account is then made current in the
    /// account store again. An unauthorised reply is ignored; any other failure is passed on after that.
    QCoro::Task<void> signOut(QString individualAccountId) const;

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<LoginRemoteDataSource>> loginRemoteDataSourceProvider;

} // namespace ql::data
