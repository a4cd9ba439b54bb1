/*
 * Decides which addresses may leave the app and opens them through a replaceable launcher.
 * launch() does not call isAllowedExternalUrl(), so the caller checks first.
 */
#include "ql_ui_toolkit/url_launcher.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {
UrlLauncher* g_launcher = nullptr;
}

bool isAllowedExternalUrl(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_s || scheme == u"https"_s)
        return !url.host().isEmpty();
    // These have no host: in "tel:123" the number is the path.
    if (scheme == u"mailto"_s || scheme == u"tel"_s)
        return !url.path().isEmpty();
    return false;
}

UrlLauncher& UrlLauncher::instance()
{
    static DesktopUrlLauncher desktop;
    return g_launcher ? *g_launcher : desktop;
}

void UrlLauncher::setInstance(UrlLauncher* launcher)
{
    // An installed launcher must stay alive until it is replaced.
    g_launcher = launcher;
}

bool DesktopUrlLauncher::launch(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace ql::ui
