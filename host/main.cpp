#include "app/app_entry.h"
#include "app_delegate.h"
#include "display_check.h"
#include "main_app_window.h"
#include "scene_graph_choice.h"
#include "single_instance.h"

#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/plugin_registry.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display Qt aborts with advice to reinstall: say what is missing instead.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!ql::host::displayNamed(arguments)) {
        std::fputs(ql::host::kNoDisplayText, stderr);
        return 1;
    }
    // A member's terminal gets what is meant for them; diagnostics go to the day log.
    ql::app::routeConsoleToDayLog();
    QApplication::setOrganizationName(QStringLiteral("Quillorane"));
    QApplication::setApplicationName(QStringLiteral("Quillorane"));
    QApplication app(argc, argv);
    const ql::host::AppDelegate delegate;
    QApplication::setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());

    // A second start is a reopen of the running program, or hands it the link it was started with
    // (the window then stays as it is: the screen that takes the link decides).
    ql::host::SingleInstance instance;
    const QString link = QCoreApplication::arguments().value(1);
    if (!instance.becomePrimary()) {
        if (!(link.isEmpty() ? instance.forwardReopen() : instance.forwardLink(link)))
            return 1;
        // Said on the terminal: the window that comes forward may be hidden in the tray or on another screen.
        std::fputs(link.isEmpty() ? "Quillorane is already running: its window was asked to come forward.\n"
                                  : "Quillorane is already running: the link was handed to it.\n",
                   stderr);
        return 0;
    }
    // Only asked whether a program runs (scripts/run asks before it sets up and builds): none does.
    if (qEnvironmentVariableIsSet("QUILLORANE_ONLY_IF_RUNNING"))
        return ql::host::kNotRunningStatus;
    // The keychain, TLS and fonts are readied on other threads while the window is built.
    ql::app::prepareInBackground();
    QObject::connect(&instance, &ql::host::SingleInstance::linkReceived, &app, &ql::app::deliverAppLink);
    QObject::connect(&instance, &ql::host::SingleInstance::reopenRequested, &app, [&delegate] {
        const QList<QWindow*> windows = ql::host::AppDelegate::applicationWindows();
        delegate.applicationShouldHandleReopen(windows, ql::host::AppDelegate::hasVisibleWindows(windows));
    });

    // Before the window exists: without a graphics device the window draws in software.
    ql::host::applySceneGraphChoice();

    ql::channels::BinaryMessenger messenger;
    ql::channels::PluginRegistry registry(&messenger);
    ql::app::setPlatformMessenger(&messenger);

    QQmlApplicationEngine engine;
    QQuickWindow* window = ql::app::loadMainWindow(engine);
    if (!window)
        return 1;
    ql::host::setUpMainWindow(*window, registry);
    // The window stays hidden: the start shows it once, when it has decided (see the app shell).
    return app.exec();
}
