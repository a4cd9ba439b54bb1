/*
 * Turns Qt's application states into the app's own lifecycle states and hands them to the
 * registered observers, which the list keeps alive until they are removed.
 */
#include "app/app_lifecycle.h"

#include "kernel/async/spawn.h"

#include <QGuiApplication>

namespace ql::app {

AppLifecycleObservers::AppLifecycleObservers(QObject* parent) : QObject(parent)
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { report(lifecycleStateFromQt(state)); });
    }
}

void AppLifecycleObservers::add(std::shared_ptr<AppLifecycleObserver> observer)
{
    m_observers.push_back(std::move(observer));
}

void AppLifecycleObservers::remove(const std::shared_ptr<AppLifecycleObserver>& observer)
{
    std::erase(m_observers, observer);
}

void AppLifecycleObservers::report(AppLifecycleState state)
{
    // Loops over a copy, since an observer that adds or removes one during its call would
    // otherwise invalidate the iterators.
    for (const auto& observer : std::vector(m_observers))
        spawn(observer->didChangeAppLifecycleState(state));
}

} // namespace ql::app
