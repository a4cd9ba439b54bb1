#include "app/app_entry.h"

#include "app/app_shell.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "platform/window_manager/window_manager.h"
#include "platform_plugins/channel_calls.h"
#include "startup/error_handlers.h"
#include "core/audio/audio_player.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/audio_clip_player.h"
#include "ui/location/location_dialog.h"
#include "ui/mobile/alert/components/member_image_provider.h"

#include <QLocale>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace ql::app {

QQuickWindow* loadMainWindow(QQmlEngine& engine)
{
    configureQmlEngine(engine);
    registerErrorHandlers(engine);

    auto windowManager = std::make_shared<platform::QWindowManager>();
    AppShell::Options options;
    options.flavor = AppFlavor::prod;
    options.window = windowManager;
    options.systemLocales = QLocale::system().uiLanguages();
    // The location dialog covers the main window, once there is one.
    auto mainWindow = std::make_shared<QPointer<QQuickWindow>>();
    options.overrides.push_back(location::locationDialogPresenterProvider.overrideWith(
        [engine = &engine, mainWindow](Ref& ref) -> location::LocationDialogPresenter {
            return [ref, engine, mainWindow]() -> QCoro::Task<bool> {
                QPointer<QQuickItem> cover = *mainWindow ? (*mainWindow)->contentItem() : nullptr;
                const location::LocationDialogPresenter present = location::qmlLocationDialogPresenter(ref, engine, cover);
                co_return co_await present();
            };
        }));
    // The root: the start-up task starts now, behind the start-up screen.
    auto* shell = new AppShell(std::move(options), &engine);
    AppShell::setInstance(shell);
    alerts::installMemberImageProvider(engine, shell, shell->container());
    // The attachments' and the clips' players, each made at its first use.
    const auto makePlayer = [] { return std::shared_ptr<audio::AudioPlayer>(std::make_shared<audio::QtAudioPlayer>()); };
    pages::AlertPagesContext::set(new pages::AudioClipPlayer(makePlayer, shell), new pages::AudioClipPlayer(makePlayer, shell));

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Quillorane/Shell/Main.qml")));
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
    windowManager->setWindow(window);
    *mainWindow = window;
    return window;
}

void setPlatformMessenger(channels::BinaryMessenger* messenger)
{
    platform_plugins::setDefaultMessenger(messenger);
}

void deliverAppLink(const QString& link)
{
    platform::AppLinkInbox::instance().post(link);
    // A link the member followed brings the window back, from minimised or from the tray too.
    AppShell* shell = QmlSingletonInstance<AppShell>::get();
    if (shell && shell->built())
        spawn(shell->container().read(desktop::desktopManagerProvider)->bringToFront());
}

} // namespace ql::app
