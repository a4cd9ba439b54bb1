#include "app_delegate.h"

#include <QGuiApplication>
#include <QWindow>

namespace ql::host {

bool AppDelegate::applicationShouldHandleReopen(const QList<QWindow*>& windows, bool hasVisibleWindows) const
{
    if (hasVisibleWindows)
        return true;
    for (QWindow* window : windows) {
        // A minimised window counts as visible to Qt: it comes back as it was before.
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        if (!window->isVisible())
            window->setVisible(true);
        window->raise();
        window->requestActivate();
    }
    return true;
}

QList<QWindow*> AppDelegate::applicationWindows()
{
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
            continue;
        // A window the window manager never manages, such as the tray icon's, is no program window.
        if (window->flags().testFlag(Qt::BypassWindowManagerHint))
            continue;
        windows.append(window);
    }
    return windows;
}

bool AppDelegate::hasVisibleWindows(const QList<QWindow*>& windows)
{
    for (const QWindow* window : windows) {
        if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized))
            return true;
    }
    return false;
}

} // namespace ql::host
