#include "app/app_entry.h"

#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "platform_plugins/channel_calls.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace ql::app {

QQuickWindow* loadMainWindow(QQmlEngine& engine)
{
    configureQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillorane/App/app/Main.qml")));
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    QObject* root = component.create();
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        delete root;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    static_cast<QObject*>(window)->setParent(&engine);
    return window;
}

void setPlatformMessenger(channels::BinaryMessenger* messenger)
{
    platform_plugins::setDefaultMessenger(messenger);
}

void deliverAppLink(const QString& link)
{
    platform::AppLinkInbox::instance().post(link);
}

} // namespace ql::app
