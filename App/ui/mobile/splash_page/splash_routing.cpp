/*
 * Runs the callable handed over by the app shell when QML asks for it, and does nothing if that
 * callable is empty.
 */
#include "ui/mobile/splash_page/splash_routing.h"

#include "kernel/qml_setup.h"

namespace ql::splash {

void SplashRouting::routeOn()
{
    if (m_route)
        m_route();
}

void SplashRouting::setInstance(SplashRouting* instance)
{
    QmlSingletonInstance<SplashRouting>::set(instance);
}

SplashRouting* SplashRouting::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<SplashRouting>::forQml();
}

} // namespace ql::splash
