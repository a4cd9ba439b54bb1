#pragma once

#include <QPointer>
#include <QQmlEngine>

namespace ql {

class ProviderContainer;

/// Prepares a QML engine for the app's modules (their resources live under qrc:/qt/qml). The program
/// and every QML test call it.
void configureQmlEngine(QQmlEngine& engine);

/// The provider container that screen objects created by QML read their services from. The app shell
/// sets it once the container exists and clears it before the container goes; screen tests set their own.
void setQmlProviderContainer(ProviderContainer* container);
/// The container set above; nullptr when none is set.
ProviderContainer* qmlProviderContainer();
/// The container set above; StateError when none is set (a screen built before the app's providers).
ProviderContainer& requireQmlProviderContainer();

/// The one instance of `T` that C++ built and that QML's singleton of `T` hands out: the builder sets
/// it, `T::create()` returns `forQml()`. Forgotten when the instance is destroyed.
template<typename T>
class QmlSingletonInstance {
public:
    static void set(T* instance) { slot() = instance; }
    static T* get() { return slot(); }
    /// The instance, kept owned by C++ (the engine must not delete it), or nullptr.
    static T* forQml()
    {
        T* current = slot();
        if (current)
            QQmlEngine::setObjectOwnership(current, QQmlEngine::CppOwnership);
        return current;
    }

private:
    static QPointer<T>& slot()
    {
        static QPointer<T> current;
        return current;
    }
};

} // namespace ql
