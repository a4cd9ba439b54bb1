/*
 * Turns failures of a server call into the application's own exceptions. A failure without a reply
 * is mapped by its kind, mostly with code -1, and a bad response by its HTTP status. For statuses
 * 400 and 500 the server's JSON error body, when readable, takes precedence over the status.
 * Results come back as shared pointers, and raise() throws one as its concrete type.
 */
#include "ql_rest_api/ql_app_exception.h"

#include "kernel/json/record_impl.h"
#include "ql_rest_api/http/ql_http_types.h"

using namespace Qt::StringLiterals;

namespace ql::rest {
namespace {

// The error code must be a JSON integer: a real or a text is not an error body of the server.
struct StrictInteger {
    static qint64 read(const json::Json& value)
    {
        // The JSON library would silently convert a real such as 1.5 to 1, so the type is checked
        // before the value is taken.
        if (!value.is_number_integer())
            throw TypeError(std::string("Invalid type ") + json::typeName(value));
        // Large positive integers are stored unsigned, and converting one above the signed maximum
        // would turn it into a different, negative number.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw RangeError("The code is out of range");
        return value.get<qint64>();
    }
    static json::Json write(qint64 value) { return value; }
};

// Prefers the server's own error: a 400 reply with {"error": {"code": 11102}} gives a
// QLApiException with code 11102, not 400. If the body is absent, is not an object or does not fit
// the model, the caller's fallback is returned, so an odd body never hides the original failure.
std::shared_ptr<QLAppException> fromErrorBody(const Response& response, std::shared_ptr<QLAppException> fallback)
{
    try {
        if (!response.data || !response.data->is_object())
            return fallback;
        const QLApiExceptionModel model = QLApiExceptionModel::fromJson(*response.data);
        return std::make_shared<QLApiException>(model.error.message, model.error.code);
    } catch (const std::exception&) {
        return fallback;
    }
}

std::shared_ptr<QLAppException> byStatus(const HttpFailure& failure)
{
    // This does not reach the caller: create catches it and reports "Server Unavailable" with code
    // -1.
    if (!failure.response())
        throw Exception("A bad response without a reply");
    const Response& response = *failure.response();
    const auto unauthorized = [&](const QString& message) {
        return std::make_shared<UnauthorizedException>(message, response.statusCode);
    };
    switch (response.statusCode) {
    case 400:
        return fromErrorBody(response, std::make_shared<BadRequestException>(u"Bad Request"_s, 400));
    case 401:
        return unauthorized(u"Unauthorized"_s);
    case 403:
        return unauthorized(u"Forbidden"_s);
    case 404:
        return unauthorized(u"Not Found"_s);
    case 405:
        return unauthorized(u"Token expired"_s);
    case 500:
        return fromErrorBody(response, std::make_shared<QLApiException>(u"Internal Server Error"_s, 500));
    case 501:
        return unauthorized(u"Not Implemented"_s);
    case 502:
        return unauthorized(u"Bad Gateway"_s);
    case 503:
        return unauthorized(u"Service Unavailable"_s);
    case 504:
        return unauthorized(u"Gateway Timeout"_s);
    case 505:
        return unauthorized(u"HTTP Version Not Supported"_s);
    default:
        break;
    }
    // Any other status keeps its number as the code and the reply's status text as the message.
    return std::make_shared<QLAppException>(QString::fromUtf8(response.statusMessage), response.statusCode);
}

} // namespace

QL_RECORD_DEFINE(QLApiError, required("code", &QLApiError::code).via(StrictInteger {}),
                 optional("message", &QLApiError::message));

QL_RECORD_DEFINE(QLApiExceptionModel, required("error", &QLApiExceptionModel::error));

// The base class gets the finished text, which toString later reads back through what(). An absent
// message shows as "null", as in "null(11102)", while message() still reports it as absent.
QLAppException::QLAppException(std::optional<QString> message, qint64 code, Kind kind)
    : Exception((message.value_or(u"null"_s) + u'(' + QString::number(code) + u')').toStdString())
    , m_message(std::move(message))
    , m_code(code)
    , m_kind(kind)
{
}

QString QLAppException::toString() const
{
    return QString::fromStdString(what());
}

std::shared_ptr<QLAppException> QLAppException::create(const HttpFailure& failure)
{
    switch (failure.kind()) {
    case HttpFailureKind::cancel:
        return std::make_shared<BadRequestException>(u"Request canceled"_s, -1);
    case HttpFailureKind::sendTimeout:
        return std::make_shared<BadRequestException>(u"Send timeout"_s, -1);
    case HttpFailureKind::receiveTimeout:
        return std::make_shared<BadRequestException>(u"receive timeout"_s, -1);
    case HttpFailureKind::connectionError:
        return std::make_shared<NotConnectedException>(u"Network not available"_s, -1);
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::unknown:
        return std::make_shared<QLAppException>(failure.message(), -1);
    case HttpFailureKind::badResponse:
        break;
    }
    try {
        return byStatus(failure);
    } catch (const Exception&) {
        return std::make_shared<QLAppException>(u"Server Unavailable"_s, -1);
    }
}

std::shared_ptr<QLAppException> QLAppException::create(const std::exception_ptr& failure)
{
    // The pointer must hold an exception, as rethrowing it is how its type is found. The first
    // matching handler wins, so the derived classes come before QLAppException; with the base
    // first, copying would cut them down to it and lose the type that raise() throws.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& http) {
        return create(http);
    } catch (const BadRequestException& e) {
        return std::make_shared<BadRequestException>(e);
    } catch (const UnauthorizedException& e) {
        return std::make_shared<UnauthorizedException>(e);
    } catch (const NotConnectedException& e) {
        return std::make_shared<NotConnectedException>(e);
    } catch (const QLApiException& e) {
        return std::make_shared<QLApiException>(e);
    } catch (const QLAppException& e) {
        return std::make_shared<QLAppException>(e);
    } catch (...) {
        // Describes the failure from the pointer, since what was caught here need not derive from
        // std::exception.
        return std::make_shared<QLAppException>(QString::fromStdString(describe(failure)), -1);
    }
}

// Meant for codes from the server's error body, which the mapping above reads only for statuses
// 400 and 500. An HTTP status such as 401, or the -1 of a lost connection, gives false.
bool QLAppException::endsSession(qint64 code)
{
    switch (code) {
    case 99989:
    case 99990:
    case 99991:
    case 99999:
    case 11102:
    case 11104:
    case 11105:
    case 11022:
        return true;
    default:
        return false;
    }
}

} // namespace ql::rest
