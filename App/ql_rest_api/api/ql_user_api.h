#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/api/ql_api_request.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"

namespace ql::rest {

/// Sign-in (password, single sign-on, registration link), token refresh, sign-out and the member's own
/// contact. Stateless; what happens to the replies in the account store is the interceptor's work.
/// Passwords and keys are registered with the log redactor before they are sent.
class QLUserApi {
public:
    QLUserApi(std::shared_ptr<QLHttpClient> client, QString baseUrl) : m_request(std::move(client), std::move(baseUrl)) {}

    const QString& baseUrl() const { return m_request.baseUrl(); }

    QCoro::Task<QLAuthorizationDto> login(QString username, QString password, QString organizationId) const;
    QCoro::Task<QLAuthorizationDto> ssoLogin(QString encryptedSsoKey) const;
    QCoro::Task<QLAuthorizationDto> autoSignUp(QString organizationId, QString contactId, QString time, QString key) const;
    QCoro::Task<QLAuthorizationDto> refreshToken() const;
    /// DELETE "/authorizations/logout" with the tokens of the stored account `individualAccountId`
    /// (none: the current account).
    QCoro::Task<QLLogoutDto> logout(std::optional<QString> individualAccountId = std::nullopt) const;
    QCoro::Task<QLMyContactDto> getMyContact() const;

private:
    QLApiRequest m_request;
};

/// Rebuilt whenever the client or the API configuration changes.
extern const Provider<std::shared_ptr<QLUserApi>> qlUserApiProvider;

} // namespace ql::rest
