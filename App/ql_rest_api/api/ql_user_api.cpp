/*
 * Sends the sign-in, token refresh, sign-out and own-contact requests and reads each reply, a JSON
 * object, into its DTO. Passwords and keys are handed to the log before the request holding them
 * is built, and every request gets the kRecordReplyBytes reply limit. No tokens are kept or set
 * here; sign-out names at most the account it is meant for.
 */
#include "ql_rest_api/api/ql_user_api.h"

#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QLUserApi>> qlUserApiProvider("qlUserApiProvider", [](Ref& ref) {
    return std::make_shared<QLUserApi>(ref.watch(qlHttpClientProvider), ref.watch(qLDovrennaApiConfigProvider).baseUrl);
});

namespace {
constexpr QByteArrayView kForm = "application/x-www-form-urlencoded";
}

QCoro::Task<QLAuthorizationDto> QLUserApi::login(QString username, QString password, QString organizationId) const
{
    // Registered first, so that a log line written while the request is built or sent can already
    // have the password redacted.
    ql::Log::registerSecret(password);
    RequestOptions options = m_request.options("POST", u"/authorizations/oauth2/token"_s);
    // The fields go into the form body, not the query, so the password is no part of the request's
    // address.
    options.body = RequestBody::fromForm({{u"grant_type"_s, u"password"_s},
                                          {u"username"_s, username},
                                          {u"password"_s, password},
                                          {u"organizationId"_s, organizationId}});
    options.contentType = kForm.toByteArray();
    options.maxResponseBytes = kRecordReplyBytes;
    co_return QLAuthorizationDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLAuthorizationDto> QLUserApi::ssoLogin(QString encryptedSsoKey) const
{
    ql::Log::registerSecret(encryptedSsoKey);
    RequestOptions options = m_request.options("POST", u"/ssoAuthorize"_s);
    // The key travels in the query and no body is set; the form content type is declared all the
    // same.
    options.query = {{u"encryptedSsoKey"_s, encryptedSsoKey}};
    options.contentType = kForm.toByteArray();
    options.maxResponseBytes = kRecordReplyBytes;
    co_return QLAuthorizationDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLAuthorizationDto> QLUserApi::autoSignUp(QString organizationId, QString contactId, QString time, QString key) const
{
    ql::Log::registerSecret(key);
    RequestOptions options = m_request.options("GET", u"/autoSignUp"_s);
    // All four values are query parameters of a GET, which is why `key` is registered before this
    // point.
    options.query = {{u"organizationId"_s, organizationId}, {u"contactId"_s, contactId}, {u"time"_s, time}, {u"key"_s, key}};
    options.maxResponseBytes = kRecordReplyBytes;
    co_return QLAuthorizationDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLAuthorizationDto> QLUserApi::refreshToken() const
{
    RequestOptions options = m_request.options("GET", u"/authorizations/token/refresh"_s);
    options.maxResponseBytes = kRecordReplyBytes;
    // Marked urgent like the sign-out, so that it need not wait for requests already on their way.
    options.urgent = true;
    co_return QLAuthorizationDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLLogoutDto> QLUserApi::logout(std::optional<QString> individualAccountId) const
{
    RequestOptions options = m_request.options("DELETE", u"/authorizations/logout"_s);
    options.accountId = std::move(individualAccountId);
    // A sign-out goes out at once, whatever else is on its way.
    options.urgent = true;
    options.maxResponseBytes = kRecordReplyBytes;
    co_return QLLogoutDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLMyContactDto> QLUserApi::getMyContact() const
{
    RequestOptions options = m_request.options("GET", u"/contacts/me"_s);
    options.maxResponseBytes = kRecordReplyBytes;
    co_return QLMyContactDto::fromJson(co_await m_request.object(std::move(options)));
}

} // namespace ql::rest
