#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql::platform {
class WindowManager;
}

namespace ql::desktop {

/// What the tray's open, about and support items ask for.
enum class TrayNavigationType { home, about, support };

/// "TrayNavigationType." followed by the value's name.
QString toString(TrayNavigationType type);

/// The window controller of the main window. Creating it starts the one configuration of the window,
/// which hides it and, from then on, turns the close button into hiding. `show` requests made before the
/// configuration has ended are kept (the latest one) and carried out at its end.
class DesktopManager {
public:
    using NavigationCallback = std::function<void(bool fromTray, TrayNavigationType type)>;

    explicit DesktopManager(Ref ref);
    ~DesktopManager();

    /// The one configuration; later calls wait for the same run.
    QCoro::Task<void> configure();
    bool configured() const { return m_configured; }

    /// When configured: shows and focuses the window, then calls the navigation callback with the two
    /// values. Before that the request is kept and carried out once configuration ends.
    void show(bool fromTray = false, TrayNavigationType type = TrayNavigationType::home);

    /// Installed by the app shell; the latest one counts.
    void setNavigationCallback(NavigationCallback callback) { m_navigate = std::move(callback); }

private:
    struct Request {
        bool fromTray;
        TrayNavigationType type;
    };
    QCoro::Task<void> runConfiguration();
    void showNow(Request request);

    Ref m_ref;
    std::shared_ptr<platform::WindowManager> m_window;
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
