/*
 * Turns prepared RequestOptions into checked results. options() has the client build them from
 * method, base address and path; object(), list() and integer() go through body(), which sends and
 * checks the decoded JSON, while entries(), text() and bytes() set their own response type and
 * take the raw body. A reply of the wrong kind ends in TypeError, and whatever send() throws goes
 * on to the caller.
 */
#include "ql_rest_api/api/ql_api_request.h"

#include "kernel/async/off_thread.h"
#include "kernel/json/array_entries.h"
#include "kernel/net/percent_encoding.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

RequestOptions QLApiRequest::options(QByteArray method, QString path) const
{
    return m_client->request(std::move(method), m_baseUrl, std::move(path));
}

QCoro::Task<json::Json> QLApiRequest::body(RequestOptions options, const char* kind) const
{
    // Copied first: `options` is moved into send(), and the error texts still name the path.
    const QString path = options.path;
    const Response response = co_await m_client->send(std::move(options));
    if (!response.data)
        throw TypeError("The reply of " + path.toStdString() + " has no body");
    const json::Json& data = *response.data;
    // Just the first letter of `kind` picks the check: 'o' object, 'l' array, anything else an
    // integer. For "int" a reply of 3 passes, while 3.0 or "3" is refused.
    const bool fits = kind[0] == 'o' ? data.is_object() : kind[0] == 'l' ? data.is_array() : data.is_number_integer();
    if (!fits)
        throw TypeError("The reply of " + path.toStdString() + " is not " + kind + " but " + json::typeName(data));
    co_return data;
}

QCoro::Task<json::Json> QLApiRequest::object(RequestOptions options) const
{
    co_return co_await body(std::move(options), "object");
}

QCoro::Task<json::Json> QLApiRequest::list(RequestOptions options) const
{
    co_return co_await body(std::move(options), "list");
}

QCoro::Task<ListEntries> QLApiRequest::entries(RequestOptions options) const
{
    const QString path = options.path;
    // Asked for as plain, since the scan below works on the raw text rather than on a decoded
    // document.
    options.responseType = ResponseType::plain;
    ListEntries list;
    list.body = (co_await m_client->send(std::move(options))).body;
    std::optional<QList<QByteArrayView>> entries;
    if (list.body.size() >= kOffThreadReadBytes) {
        // The views point into the body's buffer, which the copy shares and nobody changes.
        auto scan = [body = list.body] { return json::arrayEntries(body); };
        entries = co_await offThread<std::optional<QList<QByteArrayView>>>(std::move(scan));
    } else {
        entries = json::arrayEntries(list.body);
    }
    if (!entries)
        throw TypeError("The reply of " + path.toStdString() + " is not a list");
    // The entries are views: they hold only while the buffer of `list.body` does, so the two
    // travel together.
    list.entries = std::move(*entries);
    co_return list;
}

QCoro::Task<qint64> QLApiRequest::integer(RequestOptions options) const
{
    const json::Json value = co_await body(std::move(options), "int");
    co_return value.get<qint64>();
}

QCoro::Task<QString> QLApiRequest::text(RequestOptions options) const
{
    options.responseType = ResponseType::plain;
    const Response response = co_await m_client->send(std::move(options));
    co_return QString::fromUtf8(response.body);
}

QCoro::Task<QByteArray> QLApiRequest::bytes(RequestOptions options) const
{
    options.responseType = ResponseType::bytes;
    const Response response = co_await m_client->send(std::move(options));
    co_return response.body;
}

QString QLApiRequest::segment(const QString& prefix, const QString& value)
{
    // "." and ".." are unreserved, so no encoding hides them, and the network stack removes such
    // segments with the one before them: the request would reach another path.
    if (value == u"."_s || value == u".."_s)
        throw ArgumentError("A path segment cannot be \".\" or \"..\"", "segment", value.toStdString());
    // Prefix "/chats" and value "a/b" give "/chats/a%2Fb", so the slash in the value cannot start
    // another segment.
    return prefix + u'/' + QString::fromLatin1(net::encodePathSegment(value));
}

} // namespace ql::rest
