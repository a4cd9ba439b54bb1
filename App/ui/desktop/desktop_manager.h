#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "platform/tray/tray_service.h"
#include "platform/window_manager/window_manager.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql::desktop {

class DesktopStateStorage;

/// What the tray's open, about and support items ask for.
enum class TrayNavigationType { home, about, support };

/// "TrayNavigationType." followed by the value's name.
QString toString(TrayNavigationType type);

/// Ends the application with an exit code. The app's own ends the event loop, so the program leaves
/// through its normal path (destructors run, pending writes are kept).
extern const Provider<std::function<void(int)>> applicationExitProvider;

/// The window and tray controller of the main window. Creating it starts the one configuration: the
/// window is hidden, gets its size (the remembered bounds when they still fit a screen, else 440 × 850)
/// and minimum size, the tray is set up, closing is intercepted (`closeWindow`), and the remembered bounds and
/// maximised state are applied. `show` requests made before the configuration has ended are kept (the
/// latest one) and carried out at its end. From then on the window's bounds and maximised state are
/// stored whenever they change.
class DesktopManager final : public platform::WindowListener, public platform::TrayListener {
public:
    using NavigationCallback = std::function<void(bool fromTray, TrayNavigationType type)>;

    explicit DesktopManager(Ref ref);
    ~DesktopManager() override;

    /// The one configuration; later calls wait for the same run.
    QCoro::Task<void> configure();
    bool configured() const { return m_configured; }

    /// When configured: shows and focuses the window, then calls the navigation callback with the two
    /// values. Before that the request is kept and carried out once configuration ends.
    void show(bool fromTray = false, TrayNavigationType type = TrayNavigationType::home);
    /// Shows and activates the window (from the tray, minimised or another workspace) and brings it in
    /// front of the others without keeping it there.
    QCoro::Task<void> bringToFront();
    /// Maximised, full screen, shown and on top (an imminent-threat alert).
    QCoro::Task<void> setWindowFullScreen();
    /// Off top, out of full screen and unmaximised.
    QCoro::Task<void> resetWindowSize();
    /// The tray's Exit: refused with a toast while an SOS or a journey runs, else the app ends with 0.
    void exitApp();
    /// The window's close button. With a tray the window hides (the app lives on there). Without one a
    /// hidden window could not come back: the app ends as through Exit (refused the same way), or, where
    /// the managed configuration hides Exit, the window is minimised. The tray is asked at each close, so
    /// a tray host that comes or goes while the app runs counts.
    void closeWindow();

    /// Installed by the app shell; the latest one counts.
    void setNavigationCallback(NavigationCallback callback) { m_navigate = std::move(callback); }

    void onWindowMaximize() override;
    void onWindowUnmaximize() override;
    void onWindowResize() override;
    void onWindowMove() override;
    void onTrayIconMouseDown() override;
    void onTrayIconRightMouseDown() override;
    void onTrayMenuItemClick(const QString& key) override;

private:
    struct Request {
        bool fromTray;
        TrayNavigationType type;
    };
    QCoro::Task<void> runConfiguration();
    void setUpTray();
    QCoro::Task<void> showNow(Request request);
    void storeMaximised(bool maximised);
    void storeBounds();

    Ref m_ref;
    std::shared_ptr<platform::WindowManager> m_window;
    std::shared_ptr<platform::TrayService> m_tray;
    std::shared_ptr<DesktopStateStorage> m_storage;
    bool m_configured = false;
    std::optional<Request> m_deferred;
    NavigationCallback m_navigate;
    bool m_configurationDone = false;
    SingleFlight<void> m_configuration;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// The app's window controller; created on its first read (the shell's first build), never rebuilt.
extern const Provider<std::shared_ptr<DesktopManager>> desktopManagerProvider;

} // namespace ql::desktop
