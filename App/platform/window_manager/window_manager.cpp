#include "platform/window_manager/window_manager.h"

#include "kernel/errors.h"

#include <QEvent>
#include <QWindow>

namespace ql::platform {

QWindowManager::QWindowManager(QWindow* window) : m_window(window) {}

void QWindowManager::setWindow(QWindow* window)
{
    if (m_window && m_onClose)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window && m_onClose)
        m_window->installEventFilter(this);
}

QCoro::Task<void> QWindowManager::waitUntilReady()
{
    // A Qt window can be configured as soon as it exists.
    co_return;
}

void QWindowManager::show()
{
    if (m_window)
        m_window->show();
}

void QWindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void QWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->requestActivate();
}

bool QWindowManager::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QWindowManager::setPreventClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
    if (m_window)
        m_window->installEventFilter(this);
}

bool QWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close && m_onClose) {
        event->ignore();
        m_onClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

const Provider<std::shared_ptr<WindowManager>> windowManagerProvider(
    "windowManagerProvider", [](Ref&) -> std::shared_ptr<WindowManager> {
        throw StateError("No main window: the app installs its window manager");
    });

} // namespace ql::platform
