/*
 * Passes notices from C++ and QML to whoever is connected to the told signal, through one object
 * shared by both.
 */
#include "ql_ui_toolkit/action_notice.h"

#include "ql_localization/localization.h"

#include <QJSEngine>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace ql::ui {

ActionNotice& ActionNotice::instance()
{
    // Allocated once on first use and never deleted, so it outlives static destruction at exit.
    static ActionNotice* notice = new ActionNotice();
    return *notice;
}

ActionNotice* ActionNotice::create(QQmlEngine*, QJSEngine*)
{
    ActionNotice* notice = &instance();
    // Keeps the QML engine from deleting the shared object.
    QJSEngine::setObjectOwnership(notice, QJSEngine::CppOwnership);
    return notice;
}

void ActionNotice::tell(const QString& message, const QString& copyText)
{
    emit told(message, copyText);
}

void tellLinkNotOpened(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // "tel:112" gives "112"; other schemes keep the whole URL.
    const bool bare = scheme == u"tel"_s || scheme == u"mailto"_s;
    const QString address = bare ? url.path(QUrl::FullyDecoded) : url.toString(QUrl::FullyEncoded);
    ActionNotice::instance().tell(Localization::current().linkNotOpened(), address);
}

} // namespace ql::ui
