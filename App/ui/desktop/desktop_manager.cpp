/*
 * Runs the main window and its tray entry. One coroutine, started by the constructor, restores the
 * stored geometry, sets up the tray and the close handling, and then carries out a show request
 * that came too early. Window events come in through the listener methods and go out to the state
 * storage; tray clicks become show requests or an attempt to exit. Coroutines that touch members
 * after a wait first check the shared m_alive flag, because the manager may have been destroyed in
 * the meantime.
 */
#include "ui/desktop/desktop_manager.h"

#include "core/device_management/device_management_providers.h"
#include "core/device_management/live_device_management.h"
#include "core/providers/app_providers.h"
#include "core/services/service_hooks.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ql_ui_toolkit/window_state.h"
#include "ui/desktop/desktop_state_storage.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace ql::desktop {

namespace {

const QString kTrayIcon = u":/assets/images/tray_icon.png"_s;
const QString kShowWindow = u"show_window"_s;
const QString kShowAbout = u"show_about"_s;
const QString kShowSupport = u"show_support"_s;
const QString kExitApp = u"exit_app"_s;

/// The texts of the app's current language; null before the app's localisation exists.
const L10n* currentTexts()
{
    const Localization* localization = QmlSingletonInstance<Localization>::get();
    return localization ? localization->l10n() : nullptr;
}

} // namespace

QString toString(TrayNavigationType type)
{
    switch (type) {
    case TrayNavigationType::home:
        return u"TrayNavigationType.home"_s;
    case TrayNavigationType::about:
        return u"TrayNavigationType.about"_s;
    case TrayNavigationType::support:
        return u"TrayNavigationType.support"_s;
    }
    // Reached for a value outside the three enumerators, such as a cast integer. As the switch has
    // no default label, compilers can warn when a new enumerator has no case here.
    return {};
}

// m_ref is declared ahead of m_window and m_tray in the class, so it is initialised first and can
// serve their two reads. Keep that order when moving members.
DesktopManager::DesktopManager(Ref ref)
    : m_ref(std::move(ref))
    , m_window(m_ref.read(platform::windowManagerProvider))
    , m_tray(m_ref.read(platform::trayServiceProvider))
{
    // Members with default initialisers, m_alive among them, exist before the body runs, so the
    // coroutine can use them from its first step.
    spawn(configure());
}

// Running coroutines and the close callback hold their own shared copy of the flag, so they can
// still read it after the manager's memory is gone.
DesktopManager::~DesktopManager()
{
    *m_alive = false;
    // Neither the window nor the tray may call back into a manager that is gone.
    m_window->setListener(nullptr);
    m_tray->setListener(nullptr);
}

QCoro::Task<void> DesktopManager::configure()
{
    if (m_configurationDone)
        co_return;
    // A named function moved in: GCC 12 destroys a lambda converted in an awaited call twice.
    SingleFlight<void>::Start start = [this] { return runConfiguration(); };
    co_await m_configuration.run(std::move(start));
}

QCoro::Task<void> DesktopManager::runConfiguration()
{
    // The flag and the window pointer are copied into the coroutine's frame: after a wait, reading
    // them through the members would go through a manager that may no longer exist.
    auto alive = m_alive;
    const std::shared_ptr<platform::WindowManager> window = m_window;
    co_await window->waitUntilReady();
    if (!*alive)
        co_return;
    m_storage = m_ref.read(desktopStateStorageProvider);
    // A stored "100.0,100.0,400.0,350.0" is 300 wide, less than the minimum of 350, so no bounds
    // result and the window gets the default 440 × 850.
    const std::optional<QRectF> bounds = validWindowBounds(m_storage->getWindowBounds(), window->screens());
    platform::WindowOptions options;
    options.size = bounds ? bounds->size() : kDefaultWindowSize;
    options.minimumSize = kMinimumWindowSize;
    // The window has not been shown yet, unless a stalled start-up showed its screen: it then stays
    // shown (never shown, hidden and shown again).
    co_await window->waitUntilReadyToShow(options);
    if (!*alive)
        co_return;
    // From here on show() no longer defers. A request that arrives while the window is being
    // maximised below therefore runs at once.
    m_configured = true;
    setUpTray();
    window->setListener(this);
    // The destructor does not take this callback back. The captured flag turns a close that comes
    // later into a no-op.
    window->setPreventClose([this, alive] {
        if (*alive)
            closeWindow();
    });
    window->setMinimumSize(kMinimumWindowSize);
    // Without usable bounds the position is left alone; the default size has already gone in
    // through the options.
    if (bounds)
        window->setBounds(*bounds);
    if (m_storage->isMaximised())
        co_await window->maximize();
    if (!*alive)
        co_return;
    m_configurationDone = true;
    // The exchange empties m_deferred before the wait, so the same request cannot be carried out a
    // second time.
    if (auto request = std::exchange(m_deferred, std::nullopt))
        co_await showNow(*request);
}

void DesktopManager::setUpTray()
{
    m_tray->setListener(this);
    m_tray->setIcon(kTrayIcon);
    // Labels in the language of this moment (English before the app's texts exist); not updated later.
    const L10n* texts = currentTexts();
    QList<platform::TrayMenuItem> items {
        {kShowWindow, texts ? texts->trayOpenApp() : u"Open Quillorane"_s},
        {kShowAbout, texts ? texts->trayAbout() : u"About"_s},
        {kShowSupport, texts ? texts->support() : u"Support"_s},
    };
    // The blank entry and Exit are added together, so hiding Exit leaves no blank entry at the
    // end. The setting is read once for the menu, whereas closeWindow asks for it again when there
    // is no tray.
    if (!m_ref.read(device_management::deviceManagementProvider)->hideExitMenuItem()) {
        items.append({{}, {}, true});
        items.append({kExitApp, texts ? texts->trayExit() : u"Exit"_s});
    }
    m_tray->setContextMenu(items);
    m_tray->setToolTip(u"Quillorane"_s);
}

void DesktopManager::show(bool fromTray, TrayNavigationType type)
{
    const Request request {fromTray, type};
    if (!m_configured) {
        // A newer request replaces the one kept: about followed by support ends up at support.
        m_deferred = request;
        return;
    }
    spawn(showNow(request));
}

// The request is taken by value, so it lives in the coroutine's frame throughout the wait.
// Navigation comes last, and is skipped while no callback is installed.
QCoro::Task<void> DesktopManager::showNow(Request request)
{
    auto alive = m_alive;
    const std::shared_ptr<platform::WindowManager> window = m_window;
    co_await window->show();
    if (!*alive)
        co_return;
    window->focus();
    if (m_navigate)
        m_navigate(request.fromTray, request.type);
}

QCoro::Task<void> DesktopManager::bringToFront()
{
    const std::shared_ptr<platform::WindowManager> window = m_window;
    co_await window->show();
    // Activating also fetches a window from another workspace.
    window->focus();
    // Switching the flag on and straight off again raises the window; without the second call it
    // would stay pinned above the others.
    window->setAlwaysOnTop(true);
    window->setAlwaysOnTop(false);
}

// resetWindowSize undoes the on-top flag, full screen and maximising in the opposite order, and
// leaves the window shown.
QCoro::Task<void> DesktopManager::setWindowFullScreen()
{
    const std::shared_ptr<platform::WindowManager> window = m_window;
    co_await window->maximize();
    co_await window->setFullScreen(true);
    co_await window->show();
    window->setAlwaysOnTop(true);
}

QCoro::Task<void> DesktopManager::resetWindowSize()
{
    const std::shared_ptr<platform::WindowManager> window = m_window;
    window->setAlwaysOnTop(false);
    co_await window->setFullScreen(false);
    co_await window->unmaximize();
}

void DesktopManager::exitApp()
{
    const services::SafetyActivity safety = m_ref.read(services::safetyActivityProvider);
    const L10n* texts = currentTexts();
    // With both kinds of activity running, the SOS toast is the one shown, as this check returns
    // first.
    if (safety.sosRunning()) {
        m_ref.read(toastProvider)->show(texts ? texts->trayExitFailSOS() : QString());
        return;
    }
    if (safety.escortlineRunning()) {
        m_ref.read(toastProvider)->show(texts ? texts->trayExitFailEscortline() : QString());
        return;
    }
    m_ref.read(applicationExitProvider)(0);
}

void DesktopManager::closeWindow()
{
    if (m_tray->isAvailable()) {
        m_window->hide();
        return;
    }
    if (m_ref.read(device_management::deviceManagementProvider)->hideExitMenuItem()) {
        m_window->minimize();
        return;
    }
    exitApp();
}

void DesktopManager::storeMaximised(bool maximised)
{
    ui::WindowMaximizedState::instance().setMaximized(maximised);
    // The storage is missing until runConfiguration has read it. The shared WindowMaximizedState
    // above is updated regardless.
    if (m_storage)
        spawn(m_storage->saveIsMaximised(maximised));
}

void DesktopManager::storeBounds()
{
    // The bounds are read from the window when the event arrives. Each move or resize event starts
    // its own write, which nothing here waits for.
    if (m_storage)
        spawn(m_storage->saveWindowBounds(m_window->bounds()));
}

void DesktopManager::onWindowMaximize()
{
    storeMaximised(true);
}

void DesktopManager::onWindowUnmaximize()
{
    storeMaximised(false);
}

void DesktopManager::onWindowResize()
{
    storeBounds();
}

void DesktopManager::onWindowMove()
{
    storeBounds();
}

void DesktopManager::onTrayIconMouseDown()
{
    m_tray->popUpContextMenu();
}

void DesktopManager::onTrayIconRightMouseDown()
{
    m_tray->popUpContextMenu();
}

// Items are matched by the keys given in setUpTray, so translated labels play no part. An unknown
// key, or the blank entry's empty one, does nothing.
void DesktopManager::onTrayMenuItemClick(const QString& key)
{
    if (key == kShowWindow)
        show(true, TrayNavigationType::home);
    else if (key == kShowAbout)
        show(true, TrayNavigationType::about);
    else if (key == kShowSupport)
        show(true, TrayNavigationType::support);
    else if (key == kExitApp)
        exitApp();
}

const Provider<std::function<void(int)>> applicationExitProvider("applicationExitProvider", [](Ref&) -> std::function<void(int)> {
    // QCoreApplication::exit returns to its caller; the event loop ends once control is back in
    // it.
    return [](int code) { QCoreApplication::exit(code); };
});

const Provider<std::shared_ptr<DesktopManager>> desktopManagerProvider("desktopManagerProvider", [](Ref& ref) {
    return std::make_shared<DesktopManager>(ref);
});

} // namespace ql::desktop
