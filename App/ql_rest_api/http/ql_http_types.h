#pragma once

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "kernel/net/percent_encoding.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace ql::rest {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

/// How a reply's body is handed back: decoded JSON (the default), text, or the bytes as they came.
enum class ResponseType { json, plain, bytes };

/// The largest reply bodies taken, by the kind of request (`RequestOptions::maxResponseBytes`).
/// A record (a sign-in, a safety request, a sign-out) is small; a list or a detail may be large (an
/// inbox of 50,000 alerts is about 50 MB); a downloaded file larger still.
inline constexpr qint64 kRecordReplyBytes = qint64(1) << 20;
inline constexpr qint64 kListReplyBytes = qint64(128) << 20;
inline constexpr qint64 kFileReplyBytes = qint64(256) << 20;

/// One part of a multipart body.
struct MultipartPart {
    QByteArray name;
    QString fileName; ///< empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

/// A request body kept as data, so that the same request can be sent again (after a token refresh).
struct RequestBody {
    enum class Kind { none, json, form, multipart };
    Kind kind = Kind::none;
    json::Json json;
    net::QueryItems form;
    QList<MultipartPart> parts;

    static RequestBody fromJson(json::Json value);
    /// Encoded with the strict percent-encoder.
    static RequestBody fromForm(net::QueryItems items);
    static RequestBody fromParts(QList<MultipartPart> parts);
};

/// Cancels the requests it was given to; a request started after cancel() fails at once.
class CancelToken : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

/// Everything about one request. `path` is already percent-encoded (see net::encodePathSegment);
/// query values are encoded when the address is made.
struct RequestOptions {
    QByteArray method = "GET";
    QString baseUrl;
    QString path;
    net::QueryItems query;
    HeaderList headers;
    RequestBody body;
    std::optional<QByteArray> contentType;
    ResponseType responseType = ResponseType::json;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    /// The largest reply body taken; none: the client's. A larger one fails the request as soon as its
    /// size is announced or reached.
    std::optional<qint64> maxResponseBytes;
    /// Sent over the client's own connections for urgent requests (safety requests, sign-out, the token
    /// refresh), so that it never waits behind ordinary requests to the same host.
    bool urgent = false;
    std::shared_ptr<CancelToken> cancelToken;
    /// The stored account (individual account id) whose token the member-API interceptor sends; none:
    /// the current account's. Lets a sign-out carry the token of an account that is no longer current.
    std::optional<QString> accountId;
    /// Set on the copy the member-API interceptor sends again after refreshing the token: a 401 to it is
    /// the request's failure, never another refresh.
    bool resentAfterRefresh = false;

    /// The first value of a header (name without case); none when absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    /// Replaces every header of that name.
    void setHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(QByteArrayView name);
    /// baseUrl + path (an absolute path replaces nothing: they are joined), then "?" and the query.
    QUrl uri() const;
};

/// A reply. `data` is the decoded body for ResponseType::json (a body that is not JSON as a JSON
/// text; none for an empty body), the body as JSON text for ResponseType::plain, none for bytes.
struct Response {
    RequestOptions request;
    int statusCode = 0;
    QByteArray statusMessage;
    HeaderList headers;
    QByteArray body;
    std::optional<json::Json> data;
};

/// What went wrong with a request.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown
};

/// The HTTP client's failure: the request's options, the reply if one arrived, the kind and a message.
/// Its text names the kind, the method and the path (never headers, query or bodies).
class HttpFailure : public Exception {
public:
    HttpFailure(RequestOptions request, HttpFailureKind kind, std::optional<Response> response = std::nullopt,
                std::optional<QString> message = std::nullopt);

    HttpFailureKind kind() const { return m_kind; }
    const RequestOptions& requestOptions() const { return *m_request; }
    const std::optional<Response>& response() const { return *m_response; }
    const std::optional<QString>& message() const { return m_message; }

    /// The request, or a part of it, had gone out on a connection when it failed: without an answer the
    /// server may have taken it. False for a request that never left (no connection, refused, not sent)
    /// and for one the server answered.
    bool written() const { return m_written; }
    void setWritten(bool written) { m_written = written; }
    /// Failed after it went out and without an answer: whether the server took it is unknown.
    bool mayHaveArrived() const { return m_written && !response(); }
    /// `mayHaveArrived` of `failure` when it is an HTTP failure; false for any other failure.
    static bool mayHaveArrived(const std::exception_ptr& failure);

    static QString kindName(HttpFailureKind kind);

private:
    std::shared_ptr<const RequestOptions> m_request;
    std::shared_ptr<const std::optional<Response>> m_response;
    HttpFailureKind m_kind;
    std::optional<QString> m_message;
    bool m_written = false;
};

} // namespace ql::rest
