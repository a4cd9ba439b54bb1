#include "app/app_entry.h"

#include "app/app_shell.h"
#include "core/audio/audio_player.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "platform/app_links/app_links.h"
#include "platform/secure_store/secret_service_warm_up.h"
#include "platform/tray/tray_service.h"
#include "platform/window_manager/window_manager.h"
#include "platform_plugins/channel_calls.h"
#include "ql_logging/console_lines.h"
#include "ql_ui_toolkit/font_fallbacks.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "startup/error_handlers.h"
#include "startup/startup_screen_state.h"
#include "startup/startup_steps.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/audio_clip_player.h"
#include "ui/location/location_dialog.h"
#include "ui/mobile/alert/components/member_image_provider.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ql::app {

namespace {

/// For benchmarks (QUILLORANE_REPORT_FIRST_FRAME set): "QL_PAGE_FRAME <monotonic ns> <pid> <location>" on
/// standard error for the first frame drawn after each change of the router's location, so the frame of
/// a page (organisation-code entry, the signed-in home page) can be timed.
void reportPageFramesWhenAsked(AppShell* shell, QQuickWindow* window)
{
    if (!std::getenv("QUILLORANE_REPORT_FIRST_FRAME"))
        return;
    struct PendingPage {
        std::mutex lock;
        QByteArray location;
    };
    auto pending = std::make_shared<PendingPage>();
    QObject::connect(shell, &AppShell::builtChanged, window, [shell, window, pending] {
        if (!shell->built())
            return;
        const std::shared_ptr<router::AppRouter> router = shell->container().read(router::appRouterProvider);
        const auto arm = [pending, router = std::weak_ptr<router::AppRouter>(router)] {
            if (const auto held = router.lock()) {
                const std::lock_guard guard(pending->lock);
                pending->location = held->location().toUtf8();
            }
        };
        QObject::connect(router.get(), &router::AppRouter::locationChanged, window, arm);
        arm();
    });
    const long long pid = QCoreApplication::applicationPid();
    // Emitted on the render thread where there is one.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [pending, pid] {
            QByteArray location;
            {
                const std::lock_guard guard(pending->lock);
                location = std::exchange(pending->location, QByteArray());
            }
            if (location.isEmpty())
                return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "QL_PAGE_FRAME %lld %lld %s\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()), pid,
                         location.constData());
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}

} // namespace

void routeConsoleToDayLog()
{
    if (qEnvironmentVariableIsEmpty("QUILLORANE_CONSOLE"))
        ql::routeConsoleToDayLog();
}

void prepareInBackground()
{
    warmUpSecretService();
    ui::loadFontDatabaseInBackground();
}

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
    const auto makePlayer = [] { return audio::makeSystemAudioPlayer(); };
    pages::AlertPagesContext::set(new pages::AudioClipPlayer(makePlayer, shell), new pages::AudioClipPlayer(makePlayer, shell));

    // The start-up screen is the window's content from now on, though it is made only when the window shows.
    shell->startupState().screenShown();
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
    // The shell and the organisation-code page (the first page of every start without a signed-in
    // member) are read on the engine's loader thread while the start-up task waits on the keychain; the
    // window's loader then finds them read. The components stay with the window.
    for (const char* page : {"qrc:/qt/qml/Quillorane/Shell/RoutedApp.qml", "qrc:/qt/qml/Quillorane/Login/CompanyCodePage.qml"})
        new QQmlComponent(&engine, QUrl(QLatin1String(page)), QQmlComponent::Asynchronous, window);
    windowManager->setWindow(window);
    // Until the window controller takes over (once the start-up has run), closing follows its rule: the
    // window hides where a tray can bring it back, else the program ends, as no SOS can run yet.
    windowManager->setPreventClose([shell, weakWindow = std::weak_ptr<platform::QWindowManager>(windowManager)] {
        if (shell->container().read(platform::trayServiceProvider)->isAvailable()) {
            if (const auto window = weakWindow.lock())
                window->hide();
            return;
        }
        shell->container().read(desktop::applicationExitProvider)(0);
    });
    reportPageFramesWhenAsked(shell, window);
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
