#include "platform/window_manager/window_manager.h"

#include "kernel/errors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace ql::platform {

QWindowManager::QWindowManager(QWindow* window)
{
    setWindow(window);
}

void QWindowManager::setWindow(QWindow* window)
{
    if (m_window && m_onClose)
        m_window->removeEventFilter(this);
    for (const QMetaObject::Connection& connection : std::exchange(m_connections, {}))
        disconnect(connection);
    m_window = window;
    if (!m_window)
        return;
    if (m_onClose)
        m_window->installEventFilter(this);
    connectWindow();
}

void QWindowManager::connectWindow()
{
    m_wasMaximized = isMaximized();
    m_connections << connect(m_window, &QWindow::windowStateChanged, this, [this] {
        const bool maximized = isMaximized();
        if (maximized == m_wasMaximized)
            return;
        m_wasMaximized = maximized;
        if (!m_listener)
            return;
        if (maximized)
            m_listener->onWindowMaximize();
        else
            m_listener->onWindowUnmaximize();
    });
    const auto moved = [this] {
        if (m_listener)
            m_listener->onWindowMove();
    };
    const auto resized = [this] {
        if (m_listener)
            m_listener->onWindowResize();
    };
    m_connections << connect(m_window, &QWindow::xChanged, this, moved);
    m_connections << connect(m_window, &QWindow::yChanged, this, moved);
    m_connections << connect(m_window, &QWindow::widthChanged, this, resized);
    m_connections << connect(m_window, &QWindow::heightChanged, this, resized);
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

QCoro::Task<void> QWindowManager::waitUntilReadyToShow(WindowOptions options)
{
    if (m_window) {
        m_window->setWindowStates(Qt::WindowNoState);
        if (options.size.isValid())
            m_window->resize(options.size.toSize());
        if (options.minimumSize.isValid())
            m_window->setMinimumSize(options.minimumSize.toSize());
    }
    co_return;
}

QRectF QWindowManager::bounds() const
{
    return m_window ? QRectF(m_window->geometry()) : QRectF();
}

void QWindowManager::setBounds(const QRectF& bounds)
{
    if (m_window)
        m_window->setGeometry(bounds.toRect());
}

void QWindowManager::setMinimumSize(const QSizeF& size)
{
    if (m_window)
        m_window->setMinimumSize(size.toSize());
}

void QWindowManager::setState(Qt::WindowState state, bool on)
{
    if (!m_window)
        return;
    Qt::WindowStates states = m_window->windowStates();
    states.setFlag(state, on);
    m_window->setWindowStates(states);
}

void QWindowManager::maximize()
{
    setState(Qt::WindowMinimized, false);
    setState(Qt::WindowMaximized, true);
}

void QWindowManager::unmaximize()
{
    setState(Qt::WindowMaximized, false);
}

bool QWindowManager::isMaximized() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowMaximized);
}

void QWindowManager::setFullScreen(bool fullScreen)
{
    setState(Qt::WindowFullScreen, fullScreen);
}

void QWindowManager::setAlwaysOnTop(bool onTop)
{
    if (m_window)
        m_window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

QList<ScreenInfo> QWindowManager::screens() const
{
    QList<ScreenInfo> found;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect geometry = screen->geometry();
        found.append({QRectF(geometry.x() * ratio, geometry.y() * ratio, geometry.width() * ratio,
                             geometry.height() * ratio),
                      ratio});
    }
    return found;
}

void QWindowManager::setListener(WindowListener* listener)
{
    m_listener = listener;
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
