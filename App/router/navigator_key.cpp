#include "router/navigator_key.h"

#include <QQmlEngine>
#include <QVariant>

namespace ql::router {

QObject* NavigatorKey::currentContext() const
{
    if (!m_view)
        return nullptr;
    return m_view->property("currentItem").value<QObject*>();
}

const std::shared_ptr<NavigatorKey>& NavigationService::navigatorKey()
{
    static const auto key = std::make_shared<NavigatorKey>();
    return key;
}

NavigationService* NavigationService::create(QQmlEngine*, QJSEngine*)
{
    // Owned by the QML engine: the key it feeds lives on its own.
    return new NavigationService;
}

} // namespace ql::router
