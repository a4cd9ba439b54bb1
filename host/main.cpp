#include "app/app_entry.h"
#include "ql_macos_permission_handler/plugin.h"
#include "ql_macos_userdefaults_standard/plugin.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char* argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Quillorane"));
    QApplication::setApplicationName(QStringLiteral("Quillorane"));
    QApplication app(argc, argv);
    // The program lives on in the tray when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    QQmlApplicationEngine engine;
    QQuickWindow* window = ql::app::loadMainWindow(engine);
    if (!window)
        return 1;
    window->show();
    return app.exec();
}
