/*
 * Passes sign-in, token refresh and lookup calls on to the API objects, which it reads from the
 * provider container on each call. Two calls do more. The auto sign-up switches the region for its
 * request and switches back on failure. The sign-out marks the account as leaving and ends its
 * chat and session, then brings the mark and the stored current account in line with what the
 * store and the session hold, even if a step in between failed.
 */
#include "data/datasources/remote/user/login_remote_data_source.h"

#include "core/http_client/session_providers.h"
#include "core/http_client/session_services.h"
#include "data/datasources/remote/user/user_api.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/api/ql_user_api.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "ql_rest_api/ql_interceptor_cache.h"

#include <algorithm>

namespace ql::data {

namespace {

// Rethrows the stored exception, as that is the way to get at its type. A reply with status 401
// gives true; a 403, an HttpFailure without a response or an exception of another type gives
// false. The pointer must not be null, since rethrowing a null one is undefined.
bool isUnauthorized(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        return http.response() && http.response()->statusCode == 401;
    } catch (...) {
        return false;
    }
}

} // namespace

// The class takes a Ref and is no RemoteDataSource, so it has its own factory instead of
// remoteDataSourceProvider.
const Provider<std::shared_ptr<LoginRemoteDataSource>>
    loginRemoteDataSourceProvider("loginRemoteDataSourceProvider",
                                  [](Ref& ref) { return std::make_shared<LoginRemoteDataSource>(ref); });

QCoro::Task<rest::QLAuthorizationDto> LoginRemoteDataSource::login(QString username, QString password,
                                                                   QString organizationId) const
{
    co_return co_await m_ref.read(rest::qlUserApiProvider)->login(username, password, organizationId);
}

QCoro::Task<rest::QLAuthorizationDto> LoginRemoteDataSource::ssoLogin(QString encryptedSsoKey) const
{
    co_return co_await m_ref.read(rest::qlUserApiProvider)->ssoLogin(encryptedSsoKey);
}

QCoro::Task<rest::QLAuthorizationDto> LoginRemoteDataSource::autoSignup(QString organizationId, QString contactId, QString time,
                                                                        QString key, rest::QLRegion region) const
{
    const auto session = co_await m_ref.future(session::sessionManagerProvider);
    co_await session->setDeviceRegion(region);
    // The invitation is held by the link's region: the request goes there (the reply's account then
    // belongs to it). A failed request leaves the region as it was, for the accounts already signed in.
    const auto config = m_ref.notifier(rest::qLDovrennaApiConfigProvider);
    const rest::QLRegion previous = config->region();
    config->setRegion(region);
    std::exception_ptr failure;
    try {
        co_return co_await m_ref.read(rest::qlUserApiProvider)->autoSignUp(organizationId, contactId, time, key);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure: a successful co_return has already left the function, so the
    // new region stays.
    config->setRegion(previous);
    std::rethrow_exception(failure);
}

QCoro::Task<rest::QLAuthorizationDto> LoginRemoteDataSource::refreshToken() const
{
    co_return co_await m_ref.read(rest::qlUserApiProvider)->refreshToken();
}

QCoro::Task<rest::QLMyContactDto> LoginRemoteDataSource::getMe() const
{
    co_return co_await m_ref.read(rest::qlUserApiProvider)->getMyContact();
}

QCoro::Task<OrganizationModel> LoginRemoteDataSource::getOrganizationById(QString organizationId) const
{
    co_return co_await m_ref.read(userApiProvider)->getOrganization(organizationId);
}

QCoro::Task<void> LoginRemoteDataSource::signOut(QString individualAccountId) const
{
    const auto session = co_await m_ref.future(session::sessionManagerProvider);
    const auto interceptor = m_ref.read(rest::qlInterceptorProvider);
    const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    // Stays empty if getAccountById throws, in which case no sign-out was begun and there is none
    // to end.
    std::optional<QString> leaving;
    std::exception_ptr failure;
    try {
        const rest::QLAccount account = session->getAccountById(individualAccountId);
        leaving = account.id().value_or(individualAccountId);
        // From here on only the logout goes out with this account's tokens.
        interceptor->beginSignOut(*leaving);
        m_ref.read(session::sessionChatProvider)->endChatWork();
        co_await session->signout(account);
        co_await m_ref.read(session::sessionChatProvider)->signOut(*leaving);
    } catch (...) {
        // Kept for later instead of handled here, because the steps below contain a co_await,
        // which C++ forbids inside a catch block.
        failure = std::current_exception();
    }
    // A sign-out that left the account stored did not happen: its requests go out again.
    if (leaving) {
        const QList<rest::QLAccount> stored = cache->getAllAccountAuthorizations();
        // An account without an id never matches, because leaving holds a value here.
        if (std::any_of(stored.cbegin(), stored.cend(), [&](const rest::QLAccount& a) { return a.id() == leaving; }))
            interceptor->endSignOut(*leaving);
    }

    const std::optional<rest::QLAccount>& current = session->currentAccount();
    // With no current account in the session the store is left alone, and equal ids need no write.
    if (current && current->id() != cache->currentAccount().id())
        co_await cache->setCurrentAccount(current->id());

    // The pointer is tested first, as isUnauthorized must not be given a null one.
    if (failure && !isUnauthorized(failure))
        std::rethrow_exception(failure);
}

} // namespace ql::data
