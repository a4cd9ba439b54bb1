#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace ql::splash {

/// What the splash page does once it is shown: the app shell installs the routing (the first route,
/// then the window rule). QML reaches it as the singleton `SplashRouting`.
class SplashRouting : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using Route = std::function<void()>;

    explicit SplashRouting(Route route, QObject* parent = nullptr) : QObject(parent), m_route(std::move(route)) {}

    /// Sets the first route; the shell's routing runs once per splash page shown.
    Q_INVOKABLE void routeOn();

    static void setInstance(SplashRouting* instance);
    static SplashRouting* create(QQmlEngine*, QJSEngine*);

private:
    Route m_route;
};

} // namespace ql::splash
