#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_app_exception.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace ql {

class L10n;

/// What the exception handler's sign-out needs of the session, the user repository and the router.
/// The app shell installs it through `exceptionSignOutProvider`.
class ExceptionSignOut {
public:
    virtual ~ExceptionSignOut() = default;
    /// The individual account id of the session's current account, when it has an authorization.
    virtual std::optional<QString> currentSignedInAccountId() const = 0;
    /// Signs that account out through the user repository.
    virtual QCoro::Task<void> signOut(QString individualAccountId) = 0;
    /// True while the session still has a signed-in account.
    virtual bool isLoggedIn() const = 0;
    /// Goes to a route ("/companyCode").
    virtual void go(QString route) = 0;
};

/// The sign-out the handler uses; nullptr (nothing is signed out) until the app shell installs one.
inline const Provider<std::shared_ptr<ExceptionSignOut>> exceptionSignOutProvider("exceptionSignOutProvider", [](Ref&) {
    return std::shared_ptr<ExceptionSignOut>();
});

/// The one place where a failed server request a member started becomes visible: one log entry with the
/// endpoint, status and response, a localised error toast, and a sign-out for the session-ending codes.
class ExceptionHandler {
public:
    explicit ExceptionHandler(Ref ref) : m_ref(std::move(ref)) {}

    /// Handles `error` when it is a failure of the HTTP client (anything else is dropped silently).
    /// Completes after the sign-out when one is due; the toast is not waited for.
    QCoro::Task<void> handle(std::exception_ptr error, std::optional<QString> customError = std::nullopt,
                             bool logoutIfRequired = true);

    /// Tells the member of a failed request they started, whatever failed: through `handle`, with "Network
    /// unavailable" for a time-out (the generic error text when `timeOutIsNetwork` is false) and the generic
    /// error text where the handler has no text of its own (a refusing server's status without one, a cancel);
    /// a failure outside the HTTP client (a request that could not be made) is logged under `tag` and shown as
    /// the generic error text, but for a full data folder or keyring trouble, named as the start-up screen
    /// names them, and for the app's own `QLAppException`, which shows nothing (as in `handle`).
    /// Never fails.
    QCoro::Task<void> tell(std::exception_ptr failure, QString tag, bool timeOutIsNetwork = true, bool logoutIfRequired = true);

    /// A request that may create something (POST, PUT, PATCH; not a sign-in) went out and no answer came: the
    /// server may have taken it. `handle` tells such a failure as "may have been sent" (`requestMayHaveBeenSent`), whatever
    /// text the caller gave, and callers tell nothing of their own that says it failed.
    static bool mayHaveArrived(const std::exception_ptr& failure);

    /// True when `handle`, given no text of the caller's, shows a text of its own for `failure`: the network is
    /// unavailable, or the server answered with an error code that has a text.
    static bool hasOwnText(const std::exception_ptr& failure);

    /// The code `handle` tells and signs out by: the server's error code (or status) of a failure that has a
    /// reply; 0 for a failure without one (a time-out, a cancel, a cut reply), whose -1 is no server's code.
    static qint64 serverCode(const rest::HttpFailure& failure, const rest::QLAppException& converted);
    /// A connection, send or receive time-out.
    static bool isTimeOut(const rest::HttpFailure& failure);

    /// The failure with its body normalised (the failure's reply is shared and read-only, so a copy):
    /// {"error": …} around a body without "error", "code" taken from "errorCode" or else "status".
    /// A body kept as text (a request that reads its answer as text) is read as JSON first.
    /// A body whose "error" is not an object is left as it is.
    static rest::HttpFailure normalized(const rest::HttpFailure& failure);
    /// The application failure for an HTTP client failure, after normalising its body:
    /// {"error": …} around a body without "error", and "code" taken from "errorCode" or else "status".
    /// A body whose "error" is not an object is left as it is.
    static std::shared_ptr<rest::QLAppException> convertHttpClientErrorToAppException(const rest::HttpFailure& failure);

    /// The localised text for a server error code, or empty text.
    static QString getErrorMessage(const L10n& l10n, qint64 code);
    /// True for the codes that end the session.
    static bool isLogout(qint64 code);

    /// The log line of a failure: endpoint, status and response.
    static QString logMessage(const rest::HttpFailure& failure);

    /// Ends the session of the current signed-in account: its sign-out through `exceptionSignOutProvider`,
    /// then, when nobody is signed in any more, "/companyCode" (where the app's clean-up follows). A
    /// session-ending code and a refused token refresh both end here. Nothing without a signed-in account.
    QCoro::Task<void> endSession();

    static constexpr const char* kTag = "API Exception Handler";

private:
    Ref m_ref;
};

/// One handler for the app.
inline const Provider<std::shared_ptr<ExceptionHandler>> exceptionHandlerProvider("exceptionHandlerProvider", [](Ref& ref) {
    return std::make_shared<ExceptionHandler>(ref);
});

} // namespace ql
