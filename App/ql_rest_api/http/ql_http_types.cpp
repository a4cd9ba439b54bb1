/*
 * Builds request bodies, edits and looks up headers, joins the address of a request and describes
 * its failure as an exception. A request stays plain data until uri() makes the URL from it. A
 * cancel token goes one way: once cancelled, it stays so.
 */
#include "ql_rest_api/http/ql_http_types.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

RequestBody RequestBody::fromJson(json::Json value)
{
    RequestBody body;
    body.kind = Kind::json;
    body.json = std::move(value);
    return body;
}

RequestBody RequestBody::fromForm(net::QueryItems items)
{
    RequestBody body;
    body.kind = Kind::form;
    body.form = std::move(items);
    return body;
}

RequestBody RequestBody::fromParts(QList<MultipartPart> parts)
{
    RequestBody body;
    body.kind = Kind::multipart;
    body.parts = std::move(parts);
    return body;
}

void CancelToken::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal, so that a directly connected slot already sees isCancelled() as true.
    m_cancelled = true;
    emit cancelled();
}

std::optional<QByteArray> RequestOptions::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void RequestOptions::setHeader(const QByteArray& name, const QByteArray& value)
{
    // Clears every spelling first: setting "Content-Type" also replaces "content-type", and the
    // new header goes last.
    removeHeader(name);
    headers.append({name, value});
}

void RequestOptions::removeHeader(QByteArrayView name)
{
    headers.removeIf([name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QUrl RequestOptions::uri() const
{
    QByteArray text = baseUrl.toUtf8();
    if (text.endsWith('/') && path.startsWith(u'/'))
        text.chop(1);
    text += path.toUtf8();
    if (!query.isEmpty())
        text += '?' + net::encodeQuery(query);
    // Strict mode gives an invalid QUrl for malformed text instead of repairing it.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// The base class is initialised first, so the text is built before request, response and message
// are moved from. A 401 reads "[bad response] GET /me: status 401". Copies of the exception share
// one request and one reply.
HttpFailure::HttpFailure(RequestOptions request, HttpFailureKind kind, std::optional<Response> response,
                         std::optional<QString> message)
    : Exception((u'[' + kindName(kind) + u"] "_s + QString::fromLatin1(request.method) + u' ' + request.path
                 + (response ? u": status "_s + QString::number(response->statusCode) : QString())
                 + (message ? u": "_s + *message : QString()))
                    .toStdString())
    , m_request(std::make_shared<const RequestOptions>(std::move(request)))
    , m_response(std::make_shared<const std::optional<Response>>(std::move(response)))
    , m_kind(kind)
    , m_message(std::move(message))
{
}

QString HttpFailure::kindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return u"connection timeout"_s;
    case HttpFailureKind::sendTimeout:
        return u"send timeout"_s;
    case HttpFailureKind::receiveTimeout:
        return u"receive timeout"_s;
    case HttpFailureKind::badCertificate:
        return u"bad certificate"_s;
    case HttpFailureKind::badResponse:
        return u"bad response"_s;
    case HttpFailureKind::cancel:
        return u"request cancelled"_s;
    case HttpFailureKind::connectionError:
        return u"connection error"_s;
    case HttpFailureKind::unknown:
        break;
    }
    return u"unknown"_s;
}

bool HttpFailure::mayHaveArrived(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour.
    if (!failure)
        return false;
    try {
        // The held exception's type shows only by rethrowing and catching it.
        std::rethrow_exception(failure);
    } catch (const HttpFailure& http) {
        return http.mayHaveArrived();
    } catch (...) {
        return false;
    }
}

} // namespace ql::rest
