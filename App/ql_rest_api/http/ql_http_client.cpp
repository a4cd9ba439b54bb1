#include "ql_rest_api/http/ql_http_client.h"

#include "kernel/async/off_thread.h"
#include "kernel/net/cut_reply.h"
#include "kernel/net/first_connection.h"
#include "kernel/net/no_cookie_jar.h"
#include "kernel/net/one_shot_body.h"
#include "ql_logging/log.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

#include <qcoro/qcoronetwork.h>
#include <qcoro/qcorotimer.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace ql::rest {
namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Tokens in any reply (a sign-in or refresh reply, also one with an unexpected status) are secrets
// from the moment they arrive: a caller may log the reply's body.
void registerTokenValues(const json::Json& body)
{
    if (!body.is_object())
        return;
    for (const char* name : {"accessToken", "refreshToken"}) {
        const auto token = body.find(name);
        if (token == body.end() || !token->is_object())
            continue;
        const auto value = token->find("value");
        if (value != token->end() && value->is_string())
            ql::Log::registerSecret(QString::fromStdString(value->get<std::string>()));
    }
}

// Whether a body may be a JSON object: its first character after blanks is '{'.
bool mayBeObject(const QByteArray& body)
{
    for (const char c : body) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return c == '{';
    }
    return false;
}

// A file name in a quoted form-data parameter, as it is (UTF-8), with only what would end the
// parameter or the header line escaped: '"' as %22, CR as %0D, LF as %0A.
QByteArray quotedFileName(const QString& name)
{
    QByteArray text = name.toUtf8();
    text.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return text;
}

// A multipart/form-data body as bytes, each part between boundary lines: kept as data like every other
// body, so it can go out as a body that is sent once only.
QByteArray encodeMultipart(const QList<MultipartPart>& parts, const QByteArray& boundary)
{
    QByteArray body;
    for (const MultipartPart& part : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + '"';
        if (!part.fileName.isEmpty())
            body += "; filename=\"" + quotedFileName(part.fileName) + '"';
        body += "\r\n";
        if (!part.contentType.isEmpty())
            body += "Content-Type: " + part.contentType + "\r\n";
        body += "\r\n" + part.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

// A boundary that no part's data holds by chance: 24 random bytes as hexadecimal digits.
QByteArray newBoundary()
{
    QByteArray random(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    return "ql-boundary-" + random.toHex();
}

HttpFailureKind transportKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::badCertificate;
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::connectionTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancel;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ContentReSendError: // closed before the answer, and not sent again
        return HttpFailureKind::connectionError;
    default:
        return HttpFailureKind::unknown;
    }
}

// Watches one reply: each phase has one deadline for the whole phase, armed when the phase begins and
// never moved by progress (a server sending one byte a second must not hold a request for ever), and the
// body may not pass its cap, whether announced (Content-Length) or received.
struct ReplyWatch {
    std::optional<HttpFailureKind> expired;
    std::chrono::milliseconds limit {0};
    bool tooLarge = false;
    bool cancelled = false;
    /// The request went out (Qt says it was sent, or the answer began): the server may have taken it.
    bool written = false;
    /// The body read so far, in chunks of at most `kBodyChunkBytes`, one chunk per turn of the event loop: Qt
    /// holds back `readyRead` while its data keeps coming, so a reply may buffer most of a large body at once,
    /// and reading that in one go held the window for seconds. A large body is joined on a reply reader.
    QList<QByteArray> chunks;
    qint64 received = 0;
    bool takeQueued = false;
};

// What a running reply buffers before the client takes from it.
constexpr qint64 kBodyPieceBytes = 1024 * 1024;
// The most the client copies out of a reply in one turn of the event loop: less than `kOffThreadReadBytes`, so
// that no buffer of a large body is made on the UI thread.
constexpr qint64 kBodyChunkBytes = 128 * 1024;

// Reads one chunk of what `reply` holds; true when more is waiting.
bool takeChunk(QNetworkReply* reply, ReplyWatch& watch)
{
    if (reply->bytesAvailable() <= 0)
        return false;
    // Not bounded by what is available: a compressed reply counts what it has yet to inflate as one byte.
    QByteArray chunk = reply->read(kBodyChunkBytes);
    noteBodyBuffer(chunk.size());
    watch.received += chunk.size();
    if (!chunk.isEmpty())
        watch.chunks.append(std::move(chunk));
    return reply->bytesAvailable() > 0;
}

// While a reply runs, what it buffered past `kBodyPieceBytes` is taken a chunk per turn of the event loop; the
// rest is taken once it finished (see `transport`).
void takeWhileRunning(QNetworkReply* reply, const std::shared_ptr<ReplyWatch>& watch)
{
    if (watch->takeQueued || watch->tooLarge || reply->isFinished() || reply->bytesAvailable() < kBodyPieceBytes)
        return;
    takeChunk(reply, *watch);
    if (reply->bytesAvailable() >= kBodyPieceBytes) {
        watch->takeQueued = true;
        QMetaObject::invokeMethod(
            reply,
            [reply, watch] {
                watch->takeQueued = false;
                takeWhileRunning(reply, watch);
            },
            Qt::QueuedConnection);
    }
}

// The chunks as one body; a large one is joined (and its chunks freed) on a reply reader.
QCoro::Task<QByteArray> joinedBody(QList<QByteArray> chunks, qint64 size)
{
    if (chunks.size() == 1)
        co_return std::move(chunks.front());
    const auto join = [](QList<QByteArray> held, qint64 total) {
        QByteArray body;
        body.reserve(total);
        for (const QByteArray& chunk : held)
            body += chunk;
        return body;
    };
    if (size < kOffThreadReadBytes) {
        noteBodyBuffer(size);
        co_return join(std::move(chunks), size);
    }
    auto work = [join, chunks = std::move(chunks), size]() mutable { return join(std::exchange(chunks, {}), size); };
    co_return co_await offThread<QByteArray>(std::move(work));
}

// `unseen`: the request gives no sign of being written (an empty body sent once), so the connect phase
// lasts until the answer begins, as long as connecting and receiving together, and its end may come
// after the request went out.
void watchReply(QNetworkReply* reply, const RequestOptions& options, const HttpClientOptions& base,
                std::shared_ptr<ReplyWatch> watch, bool unseen)
{
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    auto phase = std::make_shared<HttpFailureKind>(HttpFailureKind::connectionTimeout);
    const auto connect = options.connectTimeout.value_or(base.connectTimeout);
    const auto send = options.sendTimeout.value_or(base.sendTimeout);
    const auto receive = options.receiveTimeout.value_or(base.receiveTimeout);
    const qint64 cap = options.maxResponseBytes.value_or(base.maxResponseBytes);
    const auto arm = [timer, phase, watch](HttpFailureKind kind, std::chrono::milliseconds limit) {
        *phase = kind;
        watch->limit = limit;
        timer->start(limit);
    };
    // A reply that failed or ended already ends on its own: failing it again is a fault of Qt's.
    const auto ending = [reply] { return reply->error() != QNetworkReply::NoError || reply->isFinished(); };
    QObject::connect(timer, &QTimer::timeout, reply, [reply, ending, phase, watch] {
        if (ending() || watch->tooLarge)
            return;
        watch->expired = *phase;
        reply->abort();
    });
    // Upload progress counts what Qt took of the body, also before a connection exists: it proves nothing
    // went out. The request is written when Qt says so, or when the answer begins.
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, [arm, send, phase](qint64 sent, qint64) {
        if (sent > 0 && *phase == HttpFailureKind::connectionTimeout)
            arm(HttpFailureKind::sendTimeout, send);
    });
    const auto receiving = [arm, receive, phase] {
        if (*phase != HttpFailureKind::receiveTimeout)
            arm(HttpFailureKind::receiveTimeout, receive);
    };
    // Aborted from the event loop, not from inside the reply's own signal: Qt's reply is not made to be
    // aborted while it reports progress (it re-enters and reads from a closed device).
    const auto tooLarge = [reply, ending, watch, timer] {
        if (watch->tooLarge || ending())
            return;
        watch->tooLarge = true;
        timer->stop();
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // Qt also reports progress and metadata of a request that failed before it went out: only a sent
    // request or an answer's status says that it was written.
    QObject::connect(reply, &QNetworkReply::requestSent, timer, [receiving, watch] {
        watch->written = true;
        receiving();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, [reply, receiving, tooLarge, cap, watch] {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            watch->written = true;
        receiving();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > cap)
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, timer, [reply, watch] { takeWhileRunning(reply, watch); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, [receiving, tooLarge, cap](qint64 received, qint64) {
        receiving();
        if (received > cap)
            tooLarge();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    arm(HttpFailureKind::connectionTimeout, unseen ? connect + receive : connect);
}

QNetworkAccessManager* newManager()
{
    QNetworkAccessManager* manager = net::newNetworkAccessManager();
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    manager->setTransferTimeout(0);                       // the client's own time-outs apply
    manager->setCookieJar(new net::NoCookieJar(manager)); // the member API is told who asks by its headers only
    return manager;
}

} // namespace

QCoro::Task<RequestOptions> QLHttpInterceptor::onRequest(RequestOptions options)
{
    co_return options;
}

QCoro::Task<Response> QLHttpInterceptor::onResponse(Response response)
{
    co_return response;
}

QCoro::Task<Response> QLHttpInterceptor::onError(HttpFailure failure)
{
    throw failure;
    co_return Response {};
}

QCoro::Task<RequestOptions> ContentTypeStep::onRequest(RequestOptions options)
{
    if (!options.contentType) {
        switch (options.body.kind) {
        case RequestBody::Kind::form:
            options.contentType = "application/x-www-form-urlencoded";
            break;
        case RequestBody::Kind::multipart:
            options.contentType = "multipart/form-data";
            break;
        default:
            options.contentType = m_fallback;
            break;
        }
    }
    co_return options;
}

QLHttpClient::QLHttpClient(HttpClientOptions options)
    : m_options(std::move(options)), m_manager(newManager()), m_urgentManager(newManager())
{
    m_interceptors.push_back(std::make_shared<ContentTypeStep>(m_options.contentType));
}

void QLHttpClient::addInterceptor(std::shared_ptr<QLHttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

RequestOptions QLHttpClient::request(QByteArray method, QString baseUrl, QString path) const
{
    RequestOptions options;
    options.method = std::move(method);
    options.path = std::move(path);
    const QUrl base(baseUrl.trimmed());
    if (baseUrl.trimmed().isEmpty())
        options.baseUrl = m_options.baseUrl;
    else if (base.isRelative())
        options.baseUrl = QUrl(m_options.baseUrl).resolved(base).toString(QUrl::FullyEncoded);
    else
        options.baseUrl = std::move(baseUrl);
    return options;
}

QCoro::Task<Response> QLHttpClient::send(RequestOptions options)
{
    for (const auto& interceptor : m_interceptors)
        options = co_await interceptor->onRequest(std::move(options));

    std::optional<HttpFailure> failure;
    std::optional<Response> response;
    try {
        response = co_await transport(options);
    } catch (const HttpFailure& transportFailure) {
        failure = transportFailure;
    }
    if (response) {
        for (const auto& interceptor : m_interceptors)
            response = co_await interceptor->onResponse(*std::move(response));
        co_return *std::move(response);
    }
    for (const auto& interceptor : m_interceptors) {
        std::optional<Response> resolved;
        try {
            resolved = co_await interceptor->onError(*failure);
        } catch (const HttpFailure& next) {
            failure = next;
        }
        if (resolved)
            co_return *std::move(resolved);
    }
    throw *failure;
}

QCoro::Task<Response> QLHttpClient::transport(RequestOptions options)
{
    if (options.cancelToken && options.cancelToken->isCancelled())
        throw HttpFailure(options, HttpFailureKind::cancel, std::nullopt, u"The request was cancelled"_s);
    const QUrl url = options.uri();
    if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s) || url.host().isEmpty())
        throw HttpFailure(options, HttpFailureKind::unknown, std::nullopt, u"Not an HTTP address"_s);

    QNetworkRequest request(url);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    if (options.contentType && options.body.kind != RequestBody::Kind::multipart)
        request.setRawHeader("Content-Type", *options.contentType);

    QByteArray data;
    switch (options.body.kind) {
    case RequestBody::Kind::none:
        break;
    case RequestBody::Kind::json:
        data = json::dump(options.body.json);
        break;
    case RequestBody::Kind::form:
        data = net::encodeForm(options.body.form);
        break;
    case RequestBody::Kind::multipart: {
        const QByteArray boundary = newBoundary();
        data = encodeMultipart(options.body.parts, boundary);
        request.setRawHeader("Content-Type", "multipart/form-data; boundary=\"" + boundary + '"');
        request.setRawHeader("MIME-Version", "1.0");
        break;
    }
    }
    // A request that may create or change something each time it arrives (POST, PUT, PATCH) goes out
    // once: Qt's HTTP layer would send it again by itself when the connection closes before the answer,
    // although the server may have taken it. Its body, even an empty one, can be read once only, so Qt
    // fails such a request (ContentReSendError) instead of sending it twice.
    const bool once = !net::isIdempotentMethod(options.method);
    QNetworkAccessManager* manager = options.urgent ? m_urgentManager.get() : m_manager.get();
    QNetworkReply* sent = nullptr;
    if (once) {
        auto* body = new net::OneShotBody(data);
        request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
        sent = manager->sendCustomRequest(request, options.method, body);
        body->setParent(sent);
    } else {
        // Without a body no device is given: Qt 6.4 reports requestSent (which ends the connect phase) only
        // then, or when there are bytes to upload.
        sent = data.isEmpty() ? manager->sendCustomRequest(request, options.method)
                              : manager->sendCustomRequest(request, options.method, data);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(sent);

    auto watch = std::make_shared<ReplyWatch>();
    // An empty body that goes out once gives no sign that the request was written: its connect phase
    // also covers the wait for the answer.
    const bool unseen = once && data.isEmpty();
    watchReply(sent, options, m_options, watch, unseen);
    if (options.cancelToken) {
        QObject::connect(options.cancelToken.get(), &CancelToken::cancelled, sent, [sent, watch] {
            watch->cancelled = true;
            if (sent->error() == QNetworkReply::NoError && !sent->isFinished())
                sent->abort();
        });
    }
    if (!sent->isFinished()) {
        const bool finished = co_await qCoro(sent).waitForFinished();
        Q_UNUSED(finished);
    }

    // Failures without an answer say whether the request had gone out (the server may have taken it).
    const auto fail = [&options, &watch](HttpFailureKind kind, QString message, bool written) {
        HttpFailure failure(options, kind, std::nullopt, std::move(message));
        failure.setWritten(written || watch->written);
        return failure;
    };
    if (watch->expired) {
        const QString phase = *watch->expired == HttpFailureKind::connectionTimeout ? u"No connection or answer"_s
                              : *watch->expired == HttpFailureKind::sendTimeout     ? u"Not sent"_s
                                                                                    : u"Not received"_s;
        throw fail(*watch->expired, phase + u" within "_s + QString::number(watch->limit.count()) + u" ms"_s,
                   unseen || *watch->expired != HttpFailureKind::connectionTimeout);
    }
    if (watch->tooLarge) {
        const qint64 cap = options.maxResponseBytes.value_or(m_options.maxResponseBytes);
        throw fail(HttpFailureKind::unknown, u"The reply is larger than "_s + QString::number(cap) + u" bytes"_s, true);
    }
    if (watch->cancelled)
        throw fail(HttpFailureKind::cancel, u"The request was cancelled"_s, false);

    const QVariant status = sent->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // Qt sends a request again only after it went out; one sent once fails instead.
        if (sent->error() == QNetworkReply::ContentReSendError)
            throw fail(HttpFailureKind::connectionError,
                       u"The connection closed before the whole answer; not sent again, the server may have taken it"_s, true);
        throw fail(transportKind(sent->error()), sent->errorString(), false);
    }

    Response response;
    response.statusCode = status.toInt();
    response.statusMessage = sent->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& header : sent->rawHeaderPairs())
        response.headers.append({header.first, header.second});
    // What the reply still holds, a chunk per turn of the event loop once the body is large.
    while (takeChunk(sent, *watch)) {
        if (watch->received >= kOffThreadReadBytes)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    response.body = co_await joinedBody(std::exchange(watch->chunks, {}), watch->received);
    // A reply cut half-way leaves no usable reply, whatever its status.
    if (const std::optional<QString> cut = net::cutReplyReason(*sent, response.body.size(), options.method))
        throw fail(HttpFailureKind::connectionError, *cut, true);
    if (!response.body.isEmpty()) {
        // A body that is not JSON, or nests too deeply, is kept as text: callers treat it as unreadable.
        // Only an object can carry tokens: a body asked for as text is parsed only when it is one. A
        // large body is parsed off the UI thread.
        std::optional<json::Json> parsed;
        if (options.responseType == ResponseType::json || mayBeObject(response.body)) {
            if (response.body.size() >= kOffThreadReadBytes) {
                auto parse = [body = response.body] { return json::tryParse(body); };
                parsed = co_await offThread<std::optional<json::Json>>(std::move(parse));
            } else {
                parsed = json::tryParse(response.body);
            }
        }
        if (parsed)
            registerTokenValues(*parsed);
        if (options.responseType == ResponseType::json)
            response.data = parsed ? *std::move(parsed) : json::Json(response.body.toStdString());
        else if (options.responseType == ResponseType::plain)
            response.data = json::Json(response.body.toStdString());
    }
    response.request = options;
    if (response.statusCode < 200 || response.statusCode > 299)
        throw HttpFailure(options, HttpFailureKind::badResponse, std::move(response));
    co_return response;
}

} // namespace ql::rest
