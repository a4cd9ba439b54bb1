#pragma once

#include "core/app_flavor.h"
#include "kernel/providers/provider.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/ref.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace ql {
class Clock;
namespace platform {
class WindowManager;
}
} // namespace ql

namespace ql::app {

class StartupScreenState;

/// The root of the app: the provider container (made with the desktop overrides), the start-up task
/// behind the start-up screen and, once the task has succeeded, the shell over the router: theme,
/// language and chat texts on the session's storage, the window controller, the splash routing, the
/// inbox poller and the lifecycle observers. QML reaches it as the singleton `AppShell`; `built` turns
/// true when the routed pages take over from the start-up screen.
class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool built READ built NOTIFY builtChanged)

public:
    struct Options {
        AppFlavor flavor = AppFlavor::prod;
        /// The main window; the shell's window controller shows and hides it.
        std::shared_ptr<platform::WindowManager> window;
        /// The system's preferred locales (the start-up screen follows them).
        QStringList systemLocales;
        /// The clock of the start-up screen's timer (the system clock when none).
        Clock* clock = nullptr;
        /// One attempt of the start-up task; the real start-up steps when empty (tests: their own).
        std::function<QCoro::Task<void>(Ref)> attempt;
        /// Extra overrides (tests: their own session and services).
        std::vector<Override> overrides;
    };

    explicit AppShell(Options options, QObject* parent = nullptr);
    ~AppShell() override;

    ProviderContainer& container() { return *m_container; }
    StartupScreenState& startupState();
    bool built() const { return m_built; }

    static void setInstance(AppShell* instance);
    static AppShell* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void builtChanged();

private:
    void build();
    void runFrameBuilder();
    void runOnceOnlyEffect();
    void cleanUp();

    struct Parts;
    // The container goes last: the parts hold its providers' values and subscriptions.
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<Parts> m;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_built = false;
};

/// The day file's level follows the session's verbose-logging switch.
void loadInitialLogConfig(ProviderContainer& container);

} // namespace ql::app
