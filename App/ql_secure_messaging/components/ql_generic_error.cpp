/*
 * Sorts a failure into the no-connection or the try-again error and names the result for QML. The
 * exception is rethrown locally so its type can be matched; unrecognised types count as try-again.
 */
#include "ql_secure_messaging/components/ql_generic_error.h"

#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_app_exception.h"

namespace ql::sm {

bool isConnectionProblem(const std::exception_ptr& failure)
{
    // std::rethrow_exception needs a non-null pointer, so an empty failure is answered first, and
    // reads as no connection problem.
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const rest::QLAppException& app) {
        return app.kind() == rest::QLAppException::Kind::notConnected;
    } catch (const rest::HttpFailure& http) {
        return http.kind() == rest::HttpFailureKind::connectionError;
    } catch (...) {
        return false;
    }
}

QLGenericErrorKind genericErrorKind(const std::exception_ptr& failure)
{
    return isConnectionProblem(failure) ? QLGenericErrorKind::noConnectivity : QLGenericErrorKind::tryAgain;
}

QString genericErrorKindName(const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    return genericErrorKind(failure) == QLGenericErrorKind::noConnectivity ? QStringLiteral("noConnectivity")
                                                                           : QStringLiteral("tryAgain");
}

} // namespace ql::sm
