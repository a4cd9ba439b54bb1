#include "ql_rest_api/http/ql_interceptor.h"

#include "kernel/clock.h"
#include "kernel/providers/provider_container.h"
#include "kernel/random_source.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QLInterceptor>> qlInterceptorProvider("qlInterceptorProvider", [](Ref& ref) {
    return std::make_shared<QLInterceptor>(ref, ref.watch(qlInterceptorCacheProvider), Clock::system(), RandomSource::system());
});

const Provider<SessionRefused> sessionRefusedProvider("sessionRefusedProvider", [](Ref&) { return SessionRefused(); });

std::shared_ptr<QLHttpClient> buildQlHttpClient(Ref& ref, HttpClientOptions options)
{
    auto client = std::make_shared<QLHttpClient>(std::move(options));
    client->addInterceptor(ref.read(qlInterceptorProvider));
    return client;
}

const Provider<std::shared_ptr<QLHttpClient>> qlHttpClientProvider("qlHttpClientProvider",
                                                                   [](Ref& ref) { return buildQlHttpClient(ref); });

namespace {

const json::Json& objectBody(const Response& response)
{
    if (!response.data || !response.data->is_object())
        throw TypeError("The reply of " + response.request.path.toStdString() + " is not a JSON object");
    return *response.data;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const auto port = [](const QUrl& url) { return url.port(url.scheme() == u"https"_s ? 443 : 80); };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// A date-time as text: date, a blank, the time to the millisecond, and "Z" when it is UTC
// ("2030-05-06 07:08:09.010Z"; a local time has no suffix).
QString dateTimeText(const QDateTime& value)
{
    return value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) + (value.timeSpec() == Qt::UTC ? u"Z"_s : QString());
}

std::optional<QByteArray> contentTypeOf(const Response& response)
{
    for (const auto& [name, value] : response.headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Served as JSON: "application/json" or a "+json" type, whatever its parameters.
bool servedAsJson(const Response& response)
{
    const std::optional<QByteArray> type = contentTypeOf(response);
    if (!type)
        return false;
    const QByteArray media = type->split(';').first().trimmed().toLower();
    return media == "application/json" || media.endsWith("+json");
}

// The refresh's failure as the waiting request's: its options, the refresh's kind and reply (if any).
HttpFailure asRequestFailure(const RequestOptions& request, const std::exception_ptr& refreshFailure)
{
    try {
        std::rethrow_exception(refreshFailure);
    } catch (const HttpFailure& http) {
        return HttpFailure(request, http.kind(), http.response(),
                           u"Token refresh failed: "_s + http.message().value_or(QString()));
    } catch (...) {
        return HttpFailure(request, HttpFailureKind::unknown, std::nullopt,
                           u"Token refresh failed: "_s + QString::fromStdString(describe(refreshFailure)));
    }
}

} // namespace

QLInterceptor::QLInterceptor(Ref ref, std::shared_ptr<QLInterceptorCache> cache, Clock& clock, RandomSource& random)
    : m_ref(std::move(ref)), m_cache(std::move(cache)), m_clock(clock), m_random(random)
{
}

QCoro::Task<void> QLInterceptor::initialize()
{
    co_await m_cache->init();
}

bool QLInterceptor::isSignInRequest(const RequestOptions& options)
{
    const QString& path = options.path;
    return path.contains(u"/authorizations/oauth2/token"_s) || path.contains(u"/ssoAuthorize"_s)
           || path.contains(u"/autoSignUp"_s);
}

void QLInterceptor::authToken(RequestOptions& options, const QString& token)
{
    options.setHeader("Authorization", "token " + token.toUtf8());
}

bool QLInterceptor::isMemberApiRequest(const RequestOptions& options) const
{
    const QUrl memberApi(m_ref.read(qLDovrennaApiConfigProvider).baseUrl);
    return sameOrigin(options.uri(), memberApi);
}

bool QLInterceptor::isForOtherAccount(const RequestOptions& options) const
{
    return options.accountId && options.accountId != m_cache->currentAccount().id();
}

std::optional<QLAuthorizationDto> QLInterceptor::authorizationFor(const RequestOptions& options) const
{
    if (!isForOtherAccount(options))
        return m_cache->currentAccount().authorization;
    for (const QLAccount& account : m_cache->getAllAccountAuthorizations()) {
        if (account.id() == options.accountId)
            return account.authorization;
    }
    return std::nullopt;
}

bool QLInterceptor::isForAccountSigningOut(const RequestOptions& options) const
{
    if (m_signingOut.isEmpty())
        return false;
    const std::optional<QString> account = isForOtherAccount(options) ? options.accountId : m_cache->currentAccount().id();
    return account && m_signingOut.contains(*account);
}

bool QLInterceptor::isSessionRefused() const
{
    const std::optional<QLAuthorizationDto>& authorization = m_cache->currentAccount().authorization;
    return authorization && !m_refusedRefreshToken.isEmpty() && authorization->refreshToken.value == m_refusedRefreshToken;
}

bool QLInterceptor::isSessionLive(const std::optional<QString>& individualAccountId) const
{
    const QLAccount& current = m_cache->currentAccount();
    return individualAccountId && current.authorization && current.id() == individualAccountId && !isSessionRefused()
           && !m_signingOut.contains(*individualAccountId);
}

void QLInterceptor::beginSignOut(const QString& individualAccountId)
{
    m_signingOut.insert(individualAccountId);
}

void QLInterceptor::endSignOut(const QString& individualAccountId)
{
    m_signingOut.remove(individualAccountId);
}

QCoro::Task<RequestOptions> QLInterceptor::onRequest(RequestOptions options)
{
    const auto authorization = authorizationFor(options);
    // Tokens go to the member API only.
    if (!isMemberApiRequest(options))
        co_return options;
    // A sign-out under way sends its logout and nothing else with the leaving account's tokens: a
    // request sent after the logout would only earn a 401 and a refresh with no account behind it.
    if (!isSignInRequest(options) && !options.path.contains(u"/authorizations/logout"_s) && isForAccountSigningOut(options))
        throw HttpFailure(options, HttpFailureKind::cancel, std::nullopt, u"Not sent: the account is signing out"_s);
    if (options.path.contains(refreshPath())) {
        if (authorization)
            authToken(options, authorization->refreshToken.value);
    } else if (authorization && !authorization->accessToken.value.isEmpty()) {
        authToken(options, authorization->accessToken.value);
    }
    if (authorization)
        options.setHeader("Client-Id", authorization->clientId.toUtf8());
    co_return options;
}

QCoro::Task<Response> QLInterceptor::onResponse(Response response)
{
    // Refreshed tokens that found the disk full are written once there is room.
    if (m_cache->hasHeldAuthorization() && m_cache->saveHeldAuthorization())
        Log::i(tag(), u"The refreshed authorization is saved"_s);
    if (response.statusCode != 200)
        co_return response;
    const QString& path = response.request.path;
    if (path.contains(u"/orgcode/"_s))
        setCurrentRegion(QLCompanyCodeDto::fromJson(objectBody(response)).region);
    if (path.contains(u"/contacts/me"_s))
        co_await m_cache->saveMe(QLMyContactDto::fromJson(objectBody(response)));
    if (isSignInRequest(response.request)) {
        const QLAuthorizationDto authorization = QLAuthorizationDto::fromJson(objectBody(response));
        m_signingOut.remove(authorization.individualAccountId);
        // A new session: a refusal of an earlier one no longer counts, also when the server gave the same tokens.
        m_refusedRefreshToken.clear();
        co_await m_cache->saveAuthorization(authorization, currentRegion());
        co_await m_cache->setCurrentIndividualAccountId(authorization.individualAccountId);
    }
    if (path.contains(u"/authorizations/logout"_s))
        co_await m_cache->deleteAccount(QLLogoutDto::fromJson(objectBody(response)));
    co_return response;
}

QCoro::Task<Response> QLInterceptor::onError(HttpFailure failure)
{
    const auto authorization = m_cache->currentAccount().authorization;
    auto client = m_ref.read(qlHttpClientProvider);
    const auto mapped = QLAppException::create(failure);

    const bool unauthorized = (failure.response() && failure.response()->statusCode == 401)
                              || (mapped->kind() == QLAppException::Kind::api && mapped->code() == 401);
    // A 401 of another host is that host's business: no refresh, and no token is sent there.
    // Re-sending a refused sign-in would only be refused again, after a refresh of another account's
    // token (or, with none signed in, a refresh that fails and signs the member out).
    // One refresh per request: refused again with a fresh token, the request fails (no refresh loop).
    // Without a signed-in account, or for one whose sign-out has begun, there is nothing to refresh.
    if (!unauthorized || failure.requestOptions().resentAfterRefresh || failure.requestOptions().path == refreshPath()
        || isSignInRequest(failure.requestOptions()) || !isMemberApiRequest(failure.requestOptions())
        || isForOtherAccount(failure.requestOptions()) || !authorization || isForAccountSigningOut(failure.requestOptions()))
        throw failure;

    // A 401 handled after the refresh its token needed has ended (on a busy machine the replies of requests
    // sent together come in one by one): sent with a token replaced since, the request goes again with the
    // new one; for a refresh token the server has refused, it fails as the requests that waited did. Neither
    // refreshes again.
    if (!m_pendingRefresh.isRunning()) {
        if (!m_refusedRefreshToken.isEmpty() && authorization->refreshToken.value == m_refusedRefreshToken)
            throw failure;
        const std::optional<QByteArray> sentWith = failure.requestOptions().header("Authorization");
        if (sentWith && !authorization->accessToken.value.isEmpty()
            && *sentWith != "token " + authorization->accessToken.value.toUtf8()) {
            RequestOptions options = failure.requestOptions();
            options.resentAfterRefresh = true;
            co_return co_await client->send(std::move(options));
        }
    }

    std::exception_ptr refreshFailure;
    try {
        co_await refreshToken();
    } catch (...) {
        refreshFailure = std::current_exception();
    }
    if (refreshFailure) {
        // Every request that waited for this refresh ends here; the failed refresh is logged once.
        if (refreshFailure != m_lastRefreshFailure)
            Log::e(tag(), u"onError"_s, refreshFailure);
        m_lastRefreshFailure = refreshFailure;
        // Only the server's refusal ends the session. A refresh that got no usable answer (a time-out, a cut
        // or oversized reply, no connection, a server error: a restarting server would otherwise sign out
        // every member whose token had just expired) says nothing of the token: the request fails with
        // the refresh's failure, and the next 401 tries again.
        if (!isRefusal(refreshFailure))
            throw asRequestFailure(failure.requestOptions(), refreshFailure);
        // The first request to hear of the refusal ends the session; the others only fail.
        if (m_refusedRefreshToken != authorization->refreshToken.value) {
            m_refusedRefreshToken = authorization->refreshToken.value;
            const SessionRefused endSession = m_ref.read(sessionRefusedProvider);
            if (endSession && !authorization->individualAccountId.isEmpty())
                endSession(authorization->individualAccountId);
            else
                m_loggedOutNotifier.setValue(true);
        }
        throw failure;
    }

    RequestOptions options = failure.requestOptions();
    options.resentAfterRefresh = true;
    if (authorization)
        authToken(options, authorization->accessToken.value);
    co_return co_await client->send(std::move(options));
}

bool QLInterceptor::isRefusal(const std::exception_ptr& refreshFailure)
{
    try {
        std::rethrow_exception(refreshFailure);
    } catch (const HttpFailure& http) {
        if (!http.response())
            return false;
        const int status = http.response()->statusCode;
        if (status >= 400 && status < 500)
            return status != 408 && status != 429; // "try later", not "no"
        const std::shared_ptr<QLAppException> mapped = QLAppException::create(http);
        return mapped->kind() == QLAppException::Kind::api && QLAppException::endsSession(mapped->code());
    } catch (...) {
        // Not an answer of the server's.
        return false;
    }
}

QCoro::Task<void> QLInterceptor::refreshToken()
{
    // Named first: GCC 12 destroys a temporary converted into a coroutine's parameter twice.
    SingleFlight<void>::Start start = [this] { return doRefreshToken(); };
    co_await m_pendingRefresh.run(std::move(start));
}

QCoro::Task<void> QLInterceptor::doRefreshToken()
{
    const auto authorization = m_cache->currentAccount().authorization;
    // Never a refresh request without an account's token ("Authorization: token " alone).
    if (!authorization)
        throw StateError("No signed-in account to refresh the token of");
    auto client = m_ref.read(qlHttpClientProvider);
    const QString baseUrl = m_ref.read(qLDovrennaApiConfigProvider).baseUrl;

    RequestOptions options = client->request("GET", baseUrl, refreshPath());
    options.setHeader("Authorization", "token " + authorization->refreshToken.value.toUtf8());
    options.setHeader("Client-Id", authorization->clientId.toUtf8());
    // Urgent requests wait for it: it must not queue behind ordinary ones.
    options.urgent = true;
    options.maxResponseBytes = kRecordReplyBytes;

    RetryOptions retryOptions;
    retryOptions.maxAttempts = 3;
    retryOptions.retryIf = [](const std::exception_ptr&) { return true; };
    retryOptions.onRetry = [](const std::exception_ptr& failure) {
        Log::d(u"Token"_s, u"Retrying token refresh after receiving  "_s + QString::fromStdString(describe(failure)));
    };
    retryOptions.clock = m_clock;
    retryOptions.random = m_random;
    std::function<QCoro::Task<Response>()> attempt = [client, options] { return client->send(options); };
    const Response response = co_await retry<Response>(std::move(attempt), std::move(retryOptions));

    // Only the server's tokens count: a 200 that is no authorization served as JSON (a captive portal's
    // login page, an empty object, no body) came from something between the member and the server, or
    // is of no use. It is no refusal: the member stays signed in and the next request tries again.
    std::optional<QLAuthorizationDto> refreshed;
    if (response.statusCode == 200 && servedAsJson(response) && response.data && response.data->is_object()) {
        try {
            refreshed = QLAuthorizationDto::fromJson(*response.data);
        } catch (const std::exception&) {
            // not an authorization
        }
    }
    std::exception_ptr notSaved;
    if (refreshed) {
        Log::i(tag(), u"Refreshed Authorization Token | Expiry: "_s + dateTimeText(refreshed->accessToken.expireDate));
        try {
            notSaved = m_cache->keepAuthorization(*refreshed, currentRegion());
        } catch (const std::exception&) {
            refreshed.reset(); // an access token that is no JSON Web Token
        }
    }
    if (!refreshed) {
        Log::i(tag(), u"Failed Refreshing Authorization"_s);
        throw HttpFailure(options, HttpFailureKind::unknown, std::nullopt,
                          u"The refresh was answered without usable tokens (status "_s + QString::number(response.statusCode)
                              + u", "_s + QString::fromLatin1(contentTypeOf(response).value_or("no content type")) + u')');
    }
    if (notSaved) {
        // The server has already taken the old refresh token back: the new tokens work from memory.
        Log::w(tag(), u"The refreshed authorization is kept in memory until it can be saved"_s, notSaved);
        if (m_authorizationNotSaved)
            m_authorizationNotSaved(notSaved);
    }
}

QLRegion QLInterceptor::currentRegion() const
{
    return m_ref.notifier(qLDovrennaApiConfigProvider)->region();
}

void QLInterceptor::setCurrentRegion(QLRegion region)
{
    m_ref.notifier(qLDovrennaApiConfigProvider)->setRegion(region);
}

} // namespace ql::rest
