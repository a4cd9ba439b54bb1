#pragma once

#include <QNetworkCookie>
#include <QNetworkCookieJar>

namespace ql::net {

/// A cookie jar that keeps no cookie and hands none out: for clients that talk to outside services
/// without the member's state.
class NoCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace ql::net
