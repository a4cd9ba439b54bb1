/*
 * Turns a failed request into a log entry, a toast and, for certain server codes, the end of the
 * session. tell() is the wider entry: it picks a fallback text for an HTTP failure and hands it to
 * handle(), and deals with other failures itself. handle() brings the error body into one shape
 * with normalized(), converts it to an app exception and takes the server's code from that. The
 * code then selects the localized text and decides about signing out. hasOwnText() foretells
 * whether handle() would find a text by itself, so the two must change together.
 */
#include "core/error_handling/exception_handler.h"

#include "kernel/async/spawn.h"
#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"
#include "platform/secure_store/keychain_trouble.h"
#include "ql_localization/locale_id.h"
#include "ql_localization/localization.h"
#include "ql_localization/lookup_l10n.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_ui_toolkit/toast.h"

#include "kernel/qml_setup.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {

using rest::QLAppException;

// Without parsed data the raw bytes are shown as UTF-8, and an empty body as "null". A JSON text
// is shown without its quotes.
QString bodyText(const rest::Response& response)
{
    if (!response.data)
        return response.body.isEmpty() ? u"null"_s : QString::fromUtf8(response.body);
    if (response.data->is_string())
        return QString::fromStdString(response.data->get<std::string>());
    return QString::fromStdString(response.data->dump());
}

// A failure of this computer's own (a full data folder, a refusing keyring) named as the start-up screen
// names it; none for any other.
std::optional<QString> localFailureText(const std::exception_ptr& failure)
{
    if (const std::optional<QString> folder = storageFullFolderOf(failure))
        return storageFullText(*folder);
    if (const std::optional<KeychainTrouble> trouble = keychainTroubleOf(failure))
        return keychainTroubleText(*trouble);
    return std::nullopt;
}

} // namespace

// Gives the error body the shape {"error": {"code": ...}}. For example, {"errorCode": 11022} is
// first wrapped as {"error": {"errorCode": 11022}} and then gains "code": 11022 beside it. The
// failure passed in is not changed; the result is a copy.
rest::HttpFailure ExceptionHandler::normalized(const rest::HttpFailure& failure)
{
    const std::optional<rest::Response>& response = failure.response();
    if (!response || !response->data)
        return failure;
    // A request that reads its answer as text keeps an error body as text too: read it as JSON here.
    json::Json body = response->data->is_string() ? json::tryParse(response->body).value_or(json::Json()) : *response->data;
    // Text that does not parse as JSON has become null here, so such a reply, an HTML page for
    // instance, goes back unchanged.
    if (!body.is_object())
        return failure;
    if (!body.contains("error"))
        body = json::Json {{"error", std::move(body)}};
    // This reference points into body, so it must not be used after body is moved into the new
    // response below.
    json::Json& error = body["error"];
    if (error.is_object()) {
        // An existing code is never replaced. Otherwise errorCode comes before status, because the
        // second test finds the code that the first has just set.
        if (!error.contains("code") && error.contains("errorCode"))
            error["code"] = error["errorCode"];
        if (!error.contains("code") && error.contains("status"))
            error["code"] = error["status"];
    }
    rest::Response changed = *response;
    changed.data = std::move(body);
    rest::HttpFailure read(failure.requestOptions(), failure.kind(), std::move(changed), failure.message());
    // The constructor is not given the written flag, so it is carried over separately; the copy
    // would otherwise lose what the original recorded.
    read.setWritten(failure.written());
    return read;
}

std::shared_ptr<QLAppException> ExceptionHandler::convertHttpClientErrorToAppException(const rest::HttpFailure& failure)
{
    return QLAppException::create(normalized(failure));
}

// Names the address, the status and the reply; the request's own headers and body are not
// included.
QString ExceptionHandler::logMessage(const rest::HttpFailure& failure)
{
    const rest::RequestOptions& request = failure.requestOptions();
    const std::optional<rest::Response>& response = failure.response();
    return u"\nEndpoint: "_s + request.baseUrl + request.path + u"\nHTTP Status Code: "_s
           + (response ? QString::number(response->statusCode) : u"null"_s) + u"\nResponse: \n"_s
           + (response ? bodyText(*response) : u"null"_s);
}

// Acts on HTTP failures only; any other exception ends the call without a log line or toast. The
// error must not be null, since rethrowing a null exception_ptr is undefined.
QCoro::Task<void> ExceptionHandler::handle(std::exception_ptr error, std::optional<QString> customError, bool logoutIfRequired)
{
    ui::Toast& toast = ui::Toast::instance();
    // Holds a copy beyond the catch block, because co_await is not allowed inside a handler and
    // the sign-out below needs it.
    std::optional<rest::HttpFailure> failure;
    try {
        std::rethrow_exception(error);
    } catch (const rest::HttpFailure& http) {
        failure.emplace(normalized(http));
    } catch (...) {
        co_return;
    }
    const std::shared_ptr<QLAppException> converted = QLAppException::create(*failure);
    const bool hasCustom = customError && !customError->isEmpty();
    const QLAppException::Kind kind = converted->kind();
    // A custom text sets the code to 0, so neither getErrorMessage() nor isLogout() sees the
    // server's code.
    const qint64 code = hasCustom ? 0 : serverCode(*failure, *converted);

    // Without a reply the line names no status or body: the failure's own text says what ended it.
    Log::e(QString::fromLatin1(kTag), logMessage(*failure),
           failure->response() ? std::exception_ptr() : std::make_exception_ptr(*failure));

    // Without a host the texts are skipped, but the log line above and the sign-out below still
    // happen.
    if (toast.hasHost()) {
        // Comes before the network and custom texts: a write that may have reached the server must
        // not be reported as simply failed, or the user may repeat it and cause it twice.
        if (mayHaveArrived(error)) {
            toast.show(Localization::current().requestMayHaveBeenSent(), ui::ToastType::Error);
        } else if (kind == QLAppException::Kind::notConnected) {
            toast.show(Localization::current().networkUnavailable(), ui::ToastType::Error);
        } else if (hasCustom) {
            toast.show(*customError, ui::ToastType::Error);
        } else {
            // An unknown code gives an empty text and so no toast; tell() avoids that silence by
            // passing a generic text.
            const QString text = getErrorMessage(Localization::current(), code);
            if (!text.isEmpty())
                toast.show(text, ui::ToastType::Error);
        }
    }

    // A failed sign-in has no session of its own to end, whatever its code (11022 is also "wrong password").
    if (logoutIfRequired && isLogout(code) && !rest::QLInterceptor::isSignInRequest(failure->requestOptions()))
        co_await endSession();
}

// Returns 0 for "no code", for which getErrorMessage() has no text. If the -1 of an unanswered
// request got through, the user would be told that the user name or password is wrong.
qint64 ExceptionHandler::serverCode(const rest::HttpFailure& failure, const QLAppException& converted)
{
    // A time-out, a cancel or a cut reply carries -1 but no answer of the server's: it names no cause.
    if (!failure.response())
        return 0;
    const QLAppException::Kind kind = converted.kind();
    const bool coded = kind == QLAppException::Kind::api || kind == QLAppException::Kind::badRequest
                       || kind == QLAppException::Kind::unauthorized;
    // For the remaining kinds the exception's number is not taken as a server code.
    return coded ? converted.code() : 0;
}

bool ExceptionHandler::isTimeOut(const rest::HttpFailure& failure)
{
    const rest::HttpFailureKind kind = failure.kind();
    return kind == rest::HttpFailureKind::connectionTimeout || kind == rest::HttpFailureKind::sendTimeout
           || kind == rest::HttpFailureKind::receiveTimeout;
}

// True only for an HTTP failure of a POST, PUT or PATCH that may have reached the server. Null and
// other exceptions give false, so callers can pass in what they have.
bool ExceptionHandler::mayHaveArrived(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        // A sign-in creates nothing: one without an answer is network trouble, and pressing again is the way on.
        const QByteArray method = http.requestOptions().method.toUpper();
        return http.mayHaveArrived() && (method == "POST" || method == "PUT" || method == "PATCH")
               && !rest::QLInterceptor::isSignInRequest(http.requestOptions());
    } catch (...) {
        return false;
    }
}

// Follows the choices handle() makes without a custom text: the network text, or a text for the
// code. It leaves out the "may have been sent" case, which does no harm, as handle() tests that
// before any custom text. The failure must not be null.
bool ExceptionHandler::hasOwnText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        const std::shared_ptr<QLAppException> converted = convertHttpClientErrorToAppException(http);
        if (converted->kind() == QLAppException::Kind::notConnected)
            return true;
        const qint64 code = serverCode(http, *converted);
        return code != 0 && !getErrorMessage(Localization::current(), code).isEmpty();
    } catch (...) {
        return false;
    }
}

// The catch blocks only sort the failure and choose a text; the waiting call to handle() comes
// after them, since a handler cannot contain co_await. An HTTP failure with its own text leaves
// the custom text empty, so handle() uses the server's code for both toast and sign-out.
QCoro::Task<void> ExceptionHandler::tell(std::exception_ptr failure, QString tag, bool timeOutIsNetwork, bool logoutIfRequired)
{
    bool http = false;
    std::optional<QString> text;
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& httpFailure) {
        http = true;
        // A server that did not answer in time is told as the network trouble it is.
        if (isTimeOut(httpFailure) && timeOutIsNetwork)
            text = Localization::current().networkUnavailable();
        else if (!hasOwnText(failure))
            text = Localization::current().genericErrorText();
    } catch (const QLAppException&) {
        co_return; // the app's own refusal (a registration link for the account signed in): no text, as in `handle`
    } catch (...) {
    }
    if (http) {
        co_await handle(failure, text, logoutIfRequired);
        co_return;
    }
    // Only failures that are neither HTTP nor the app's own get here, such as a full data folder
    // or a keyring that refuses.
    Log::e(tag, u"A request could not be made"_s, failure);
    ui::Toast::instance().show(localFailureText(failure).value_or(Localization::current().genericErrorText()),
                               ui::ToastType::Error);
}

QCoro::Task<void> ExceptionHandler::endSession()
{
    const std::shared_ptr<ExceptionSignOut> session = m_ref.read(exceptionSignOutProvider);
    if (!session)
        co_return;
    // With no account signed in there is nothing to end, so a second call after a completed
    // sign-out does nothing.
    const std::optional<QString> accountId = session->currentSignedInAccountId();
    if (!accountId)
        co_return;
    co_await session->signOut(*accountId);
    // Checked after the sign-out has finished: the company-code page opens only when no login is
    // left.
    if (!session->isLoggedIn())
        session->go(u"/companyCode"_s);
}

bool ExceptionHandler::isLogout(qint64 code)
{
    return QLAppException::endsSession(code);
}

// Gives an empty text for a code without a case, which handle() and hasOwnText() read as "nothing
// to show". A new case therefore also changes which failures tell() covers with the generic text.
QString ExceptionHandler::getErrorMessage(const L10n& l10n, qint64 code)
{
    switch (code) {
    case 401:
        return l10n.forSecurityReenterPassword();
    case 405:
        return l10n.tokenExpire();
    case 1000:
        return l10n.dovrennaNotAvailable();
    case 1001:
        return l10n.messageExpired();
    case 2001:
        return l10n.responseHasBeenReceived();
    case 4001:
        return l10n.firstTimeMustRegisterPush();
    case 9000:
        return l10n.accountAlreadyExist();
    case 10001:
        return l10n.pleaseEnterValidKeyphrase();
    case 11002:
        return l10n.ssoKeyExpired();
    // serverCode() passes -1 on only when the server did reply, so a time-out does not end up here
    // through it.
    case 11022:
    case 11026:
    case -1:
        return l10n.usernamePasswordNotValid();
    case 11031:
        return l10n.noPermissionUserApp();
    case 11033:
    case 11037:
    case 20000:
        return l10n.accountNotActive();
    case 11039:
        return l10n.accountDisabled();
    case 11053:
        return l10n.userIsLocked();
    case 11102:
    case 11104:
    case 11105:
    case 99989:
    case 99991:
        return l10n.ssoNotAvailableForOrganization();
    case 11301:
        return l10n.safetyDisabled();
    case 11302:
        return l10n.safetyNotAvailableForOrganization();
    case 11303:
        return l10n.checkinNotAvailableForOrganization();
    case 11304:
        return l10n.sosAndEscortlineNotAvailableForOrganization();
    case 11320:
        return l10n.schedulingFeatureNotAvailable();
    case 11321:
        return l10n.youNoPermissionForFeature();
    case 11322:
        return l10n.messageDeleted();
    case 99990:
        return l10n.youHaveRegistered();
    case 99994:
        return l10n.invalidInvitation();
    case 99995:
        return l10n.invitationExpired();
    case 99996:
        return l10n.invalidOrganization();
    case 99997:
        return l10n.alreadySignUp();
    case 99998:
        return l10n.usernameAlreadyExist();
    case 99999:
        return l10n.yourOrgHasWiped();
    case -7:
    case -6:
        return l10n.userNotActive();
    default:
        return {};
    }
}

} // namespace ql
