/*
 * Opens an address either inside the app, by pushing a route that carries it, or through the
 * desktop. The desktop way parses first, then checks what may be opened, and only then calls the
 * launcher.
 */
#include "ql_ui_toolkit/open_uri_handler.h"

#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/url_launcher.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace ql::ui {

QString OpenUriHandler::location(const QString& title, const QString& url)
{
    // Encoding keeps the slashes of the address from being read as parts of the route.
    return u"/url/"_s + title + u'/' + QString::fromLatin1(net::percentEncode(url));
}

void OpenUriHandler::open(const QString& title, const QString& url)
{
    m_push(location(title, url));
}

void DesktopOpenUriHandler::open(const QString&, const QString& url)
{
    // Strict mode rejects malformed text that Qt's default tolerant mode would repair.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        throw FormatException("Not an address: " + url.toStdString());
    if (!isAllowedExternalUrl(parsed)) {
        // The log gets the scheme only, not the address.
        Log::w(u"DesktopOpenUriHandler"_s, u"Refused to open an address with the scheme \""_s + parsed.scheme() + u"\""_s);
        return;
    }
    UrlLauncher& launcher = m_launcher ? *m_launcher : UrlLauncher::instance();
    if (!launcher.launch(parsed)) {
        Log::w(u"DesktopOpenUriHandler"_s, u"No application opened the address"_s);
        tellLinkNotOpened(parsed);
    }
}

} // namespace ql::ui
