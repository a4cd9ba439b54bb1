/*
 * Fetches one outside address per get() call, as a coroutine over a network manager that the calls
 * share. The constructor sets what holds for every request: cookie jar, redirects and the limit on
 * silence. get() adds its own limits on size and total time; their handlers record a reason and
 * abort the reply, and the coroutine turns that reason into an exception once the reply has
 * finished.
 */
#include "ql_ui_toolkit/outside_http_client.h"

#include "kernel/errors.h"
#include "kernel/net/cut_reply.h"
#include "kernel/net/first_connection.h"
#include "kernel/net/no_cookie_jar.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

namespace ql::ui {

OutsideHttpClient::OutsideHttpClient(QObject* parent) : QObject(parent)
{
    net::beforeFirstConnection();
    m_manager.setCookieJar(new net::NoCookieJar(&m_manager));
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_manager.setTransferTimeout(kTimeoutMs);
}

QCoro::Task<OutsideHttpClient::Response> OutsideHttpClient::get(QUrl url, qint64 maxBytes, int maxMs)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        throw Exception("Only http and https addresses are fetched");

    QNetworkRequest request(url);
    // Manual keeps the manager from adding or storing cookies and from reusing cached credentials.
    // The two cache attributes make each call go to the network and leave nothing behind.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    // The deleter frees the reply on every way out, exceptions included. It defers the deletion
    // because the coroutine may resume from within one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(m_manager.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    // A body past the limit, or a fetch past its time, is stopped where it stands (a server may send for ever).
    auto overLimit = std::make_shared<const char*>(nullptr);
    // The handlers share ownership of the reason, as their connections can outlive this
    // coroutine's frame. The first reason set wins, and it is set before abort(), which can finish
    // the reply at once.
    QNetworkReply* const raw = reply.get();
    if (maxBytes >= 0) {
        const auto check = [raw, overLimit, maxBytes](qint64 received) {
            const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
            if (!*overLimit && (received > maxBytes || (length.isValid() && length.toLongLong() > maxBytes))) {
                *overLimit = "the body is longer than allowed";
                raw->abort();
            }
        };
        // With a limit of 1000, a declared length of 5000 stops the fetch when the headers arrive.
        // Without a declared length it stops once more than 1000 bytes have come in; exactly 1000
        // passes.
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [check] { check(0); });
        QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [check](qint64 received, qint64) { check(received); });
    }
    QTimer deadline;
    if (maxMs >= 0) {
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, raw, [raw, overLimit] {
            if (!*overLimit) {
                *overLimit = "it took longer than allowed";
                raw->abort();
            }
        });
        deadline.start(maxMs);
    }
    co_await qCoro(raw).waitForFinished();
    deadline.stop();
    // Checked before the status, since an aborted reply may already carry one and would pass for
    // an answer.
    if (*overLimit)
        throw Exception(std::string("Request stopped: ") + *overLimit);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer arrived. A 404 has one and is returned like a 200.
    if (!status.isValid())
        throw Exception("Request failed: " + reply->errorString().toStdString());
    QByteArray body = reply->readAll();
    if (const std::optional<QString> cut = net::cutReplyReason(*reply, body.size(), "GET"))
        throw Exception("Request failed: " + cut->toStdString());
    co_return Response {status.toInt(), std::move(body)};
}

} // namespace ql::ui
