#include "ql_ui_toolkit/outside_http_client.h"

#include "kernel/errors.h"
#include "kernel/net/cut_reply.h"
#include "kernel/net/first_connection.h"
#include "kernel/net/no_cookie_jar.h"

#include <QNetworkReply>
#include <QNetworkRequest>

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

QCoro::Task<OutsideHttpClient::Response> OutsideHttpClient::get(QUrl url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty())
        throw Exception("Only http and https addresses are fetched");

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(m_manager.get(request),
                                                                   [](QNetworkReply* r) { r->deleteLater(); });
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw Exception("Request failed: " + reply->errorString().toStdString());
    QByteArray body = reply->readAll();
    if (const std::optional<QString> cut = net::cutReplyReason(*reply, body.size(), "GET"))
        throw Exception("Request failed: " + cut->toStdString());
    co_return Response {status.toInt(), std::move(body)};
}

} // namespace ql::ui
