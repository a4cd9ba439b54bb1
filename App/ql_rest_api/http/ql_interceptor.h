#pragma once

#include "kernel/async/retry.h"
#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/http/ql_http_client.h"
#include "ql_rest_api/http/ql_logged_out_notifier.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_environment.h"

#include <QSet>

#include <functional>
#include <memory>

namespace ql {
class Clock;
class RandomSource;
} // namespace ql

namespace ql::rest {

class QLInterceptorCache;

/// Keeps the signed-in account in step with the server on every request of the member-API client:
/// adds the current account's "Authorization" and "Client-Id" headers (only to requests for the
/// member-API host of the current configuration), stores sign-in, contact and sign-out replies in the
/// account store, follows an organisation-code reply's region, and answers a 401 with one token refresh
/// shared by every waiting request (up to three attempts), after which the request is sent again. When
/// the server refuses the refresh (a 4xx answer but 408 and 429, a session-ending error code) the request
/// fails with its first failure and `loggedOutNotifier` turns true; when the refresh gets no such answer (a
/// time-out, a cut or oversized reply, no connection, a 5xx, or a 200 without usable tokens served as JSON,
/// as a captive portal's login page is) the request fails with the refresh's failure and the member stays
/// signed in. New tokens that cannot be written (a
/// full disk) are used from memory, `onAuthorizationNotSaved` is told, and they are written again after each
/// later reply until they are saved.
/// A request bound to another stored account (`RequestOptions::accountId`) carries that account's
/// tokens (none when it is not stored) and is never refreshed: the refresh is the current account's.
/// A 401 of a sign-in request (password, single sign-on, registration link) is that sign-in's refusal:
/// it is passed on as it is, without a refresh or a re-send.
/// Once an account's sign-out has begun, no request carrying its tokens is sent but its logout (the
/// others fail at once, kind `cancel`), and a 401 is never answered with a refresh for it; nor is one
/// answered when no account is signed in, nor for a refresh token the server refused.
/// A refused refresh ends the session through `sessionRefusedProvider` when the app gives one (its sign-out
/// raises `loggedOutNotifier`); without one the flag is raised here.
class QLInterceptor final : public QLHttpInterceptor {
public:
    static QString tag() { return QStringLiteral("ql_rest_api.QLInterceptor"); }
    static QString refreshPath() { return QStringLiteral("/authorizations/token/refresh"); }

    /// `ref` reads the HTTP client and the API configuration; `clock` and `random` drive the refresh's
    /// back-off.
    QLInterceptor(Ref ref, std::shared_ptr<QLInterceptorCache> cache, Clock& clock, RandomSource& random);

    /// Loads the account store.
    QCoro::Task<void> initialize();

    QCoro::Task<RequestOptions> onRequest(RequestOptions options) override;
    QCoro::Task<Response> onResponse(Response response) override;
    QCoro::Task<Response> onError(HttpFailure failure) override;

    /// The single shared refresh: joins the one in flight or starts one. Fails without a request when
    /// no account is signed in.
    QCoro::Task<void> refreshToken();

    /// The sign-out of the account has begun: its requests stop (see above) until it signs in again or
    /// `endSignOut` says the sign-out did not happen.
    void beginSignOut(const QString& individualAccountId);
    void endSignOut(const QString& individualAccountId);
    bool isSigningOut(const QString& individualAccountId) const { return m_signingOut.contains(individualAccountId); }

    /// The current account is still stored, but the server refused its token refresh: its session is over.
    bool isSessionRefused() const;
    /// Whether the session of the account goes on: it is the current account, signed in, its token refresh
    /// not refused and its sign-out not begun. A request of an ended session is neither sent again nor told.
    bool isSessionLive(const std::optional<QString>& individualAccountId) const;

    QLRegion currentRegion() const;
    void setCurrentRegion(QLRegion region);

    QLLoggedOutNotifier& loggedOutNotifier() { return m_loggedOutNotifier; }

    /// Called with the write's failure when refreshed tokens could not be saved (none by default; the app
    /// shell tells the member).
    void setAuthorizationNotSavedHandler(std::function<void(std::exception_ptr)> handler)
    {
        m_authorizationNotSaved = std::move(handler);
    }

    /// Whether a failed refresh is the server's refusal of the token (the session ends) rather than a
    /// refresh that got no usable answer.
    static bool isRefusal(const std::exception_ptr& refreshFailure);
    const std::shared_ptr<QLInterceptorCache>& cache() const { return m_cache; }

    /// A request that signs in: its reply is a new authorization, its refusal is not an expired token.
    static bool isSignInRequest(const RequestOptions& options);

    /// Sets "Authorization" to "token <token>".
    static void authToken(RequestOptions& options, const QString& token);

private:
    QCoro::Task<void> doRefreshToken();
    bool isMemberApiRequest(const RequestOptions& options) const;
    /// The request is bound to a stored account other than the current one.
    bool isForOtherAccount(const RequestOptions& options) const;
    /// The authorization whose tokens the request carries.
    std::optional<QLAuthorizationDto> authorizationFor(const RequestOptions& options) const;
    /// The request carries the tokens of an account whose sign-out has begun.
    bool isForAccountSigningOut(const RequestOptions& options) const;

    Ref m_ref;
    std::shared_ptr<QLInterceptorCache> m_cache;
    QLLoggedOutNotifier m_loggedOutNotifier;
    SingleFlight<void> m_pendingRefresh;
    std::exception_ptr m_lastRefreshFailure;
    /// The refresh token whose refresh the server refused: a late 401 of that session refreshes no more.
    QString m_refusedRefreshToken;
    QSet<QString> m_signingOut;
    std::function<void(std::exception_ptr)> m_authorizationNotSaved;
    std::reference_wrapper<Clock> m_clock;
    std::reference_wrapper<RandomSource> m_random;
};

/// What the app does once the server refused the current account's token refresh: ends that session (given
/// the account's individual id). None by default: the interceptor then raises `loggedOutNotifier` itself.
using SessionRefused = std::function<void(QString individualAccountId)>;
extern const Provider<SessionRefused> sessionRefusedProvider;

/// The process-wide interceptor, built from the account store.
extern const Provider<std::shared_ptr<QLInterceptor>> qlInterceptorProvider;

/// The process-wide member-API client: the content-type step, then the interceptor (read once).
extern const Provider<std::shared_ptr<QLHttpClient>> qlHttpClientProvider;

/// A member-API client with the given options and the container's interceptor (tests use other
/// time-outs).
std::shared_ptr<QLHttpClient> buildQlHttpClient(Ref& ref, HttpClientOptions options = {});

} // namespace ql::rest
