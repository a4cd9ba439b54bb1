#pragma once

#include "ql_rest_api/http/ql_http_types.h"

#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

namespace ql::rest {

/// One stage of the client's pipeline. `onRequest` may change the options; `onResponse` sees every reply
/// with a 2xx status; `onError` sees every failure and either answers with a reply (the request then
/// succeeds with it) or throws (an HttpFailure goes on to the next interceptor, anything else ends the
/// request). The defaults pass everything on unchanged.
class QLHttpInterceptor {
public:
    virtual ~QLHttpInterceptor() = default;
    virtual QCoro::Task<RequestOptions> onRequest(RequestOptions options);
    virtual QCoro::Task<Response> onResponse(Response response);
    virtual QCoro::Task<Response> onError(HttpFailure failure);
};

/// Fills a missing content type from the body's kind (form, multipart, bytes), else the client's own.
class ContentTypeStep final : public QLHttpInterceptor {
public:
    explicit ContentTypeStep(QByteArray fallback) : m_fallback(std::move(fallback)) {}
    QCoro::Task<RequestOptions> onRequest(RequestOptions options) override;

private:
    QByteArray m_fallback;
};

/// The client's base options. The time-outs apply to every request that sets none of its own, each to
/// one phase as a whole (never restarted by progress): connecting (until the request is written, waiting
/// for a free connection included), sending the body (from its first bytes until the request is written)
/// and receiving (from then until the whole reply is in). A request therefore ends within their sum.
struct HttpClientOptions {
    QString baseUrl;
    QByteArray contentType = "application/json";
    std::chrono::milliseconds connectTimeout {30'000};
    std::chrono::milliseconds sendTimeout {60'000};
    std::chrono::milliseconds receiveTimeout {60'000};
    qint64 maxResponseBytes = kListReplyBytes;
};

/// The member-API HTTP client over QNetworkAccessManager: interceptors in order (the content-type step
/// first), bodies kept as data so a request can be sent again, strict percent-encoding, time-outs and a
/// body cap on every request, TLS always verified, redirects followed only within the same origin, no
/// cookies kept. Urgent requests (`RequestOptions::urgent`) go through a second network manager of the
/// same settings: Qt queues a host's requests behind its six connections per manager, and a safety
/// request must not wait for slow ordinary ones. A reply with a status from 200 to 299 succeeds; any
/// other is a failure of kind badResponse. Token values found in any reply are registered with the log
/// redactor before anything else sees the reply.
class QLHttpClient {
public:
    explicit QLHttpClient(HttpClientOptions options = {});
    QLHttpClient(const QLHttpClient&) = delete;
    QLHttpClient& operator=(const QLHttpClient&) = delete;

    void addInterceptor(std::shared_ptr<QLHttpInterceptor> interceptor);
    const HttpClientOptions& options() const { return m_options; }

    /// A request merged with the base options: the base address when `baseUrl` is empty or blank, or
    /// `baseUrl` resolved against it when it is relative.
    RequestOptions request(QByteArray method, QString baseUrl, QString path) const;

    /// Sends a request through every stage; completes with the reply or fails (HttpFailure, or what an
    /// interceptor threw).
    QCoro::Task<Response> send(RequestOptions options);

private:
    QCoro::Task<Response> transport(RequestOptions options);

    HttpClientOptions m_options;
    std::vector<std::shared_ptr<QLHttpInterceptor>> m_interceptors;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<QNetworkAccessManager> m_urgentManager;
};

} // namespace ql::rest
