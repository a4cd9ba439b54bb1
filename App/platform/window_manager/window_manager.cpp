#include "platform/window_manager/window_manager.h"

#include "kernel/clock.h"
#include "kernel/errors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace ql::platform {

namespace {
constexpr Qt::WindowStates kKeptStates = Qt::WindowMaximized | Qt::WindowFullScreen;
constexpr std::chrono::milliseconds kSettleTick {20};
constexpr int kSettleTicks = 50;
constexpr int kQuietTicks = 5;
} // namespace

QRect fitWindowIntoArea(const QRect& geometry, const QMargins& frame, const QRect& area, const QSize& minimum)
{
    if (!area.isValid())
        return geometry;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int width = std::max(std::min(geometry.width(), area.width() - frameWidth), minimum.width());
    const int height = std::max(std::min(geometry.height(), area.height() - frameHeight), minimum.height());
    // The frame's left and top edges: pulled back where the frame stands out right or below, and never
    // before the area's left and top.
    int left = geometry.x() - frame.left();
    int top = geometry.y() - frame.top();
    left = std::max(std::min(left, area.x() + area.width() - (width + frameWidth)), area.x());
    top = std::max(std::min(top, area.y() + area.height() - (height + frameHeight)), area.y());
    return {left + frame.left(), top + frame.top(), width, height};
}

QWindowManager::QWindowManager(QWindow* window)
{
    setWindow(window);
}

void QWindowManager::setWindow(QWindow* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    for (const QMetaObject::Connection& connection : std::exchange(m_connections, {}))
        disconnect(connection);
    m_window = window;
    if (m_window)
        connectWindow();
}

void QWindowManager::connectWindow()
{
    m_wasMaximized = isMaximized();
    // A hidden window keeps the maximised and full-screen states asked for (or held when it was hidden)
    // and asks for them once the desktop shows it again (its first expose event): the desktop drops what
    // a hidden window or one being mapped asks for, and withdraws the states of a hidden window.
    m_window->installEventFilter(this);
    m_connections << connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible) {
            m_statesOnExpose = std::exchange(m_pending, Qt::WindowNoState);
            return;
        }
        m_pending = (m_window->windowStates() | std::exchange(m_statesOnExpose, Qt::WindowNoState)) & kKeptStates;
    });
    m_connections << connect(m_window, &QWindow::windowStateChanged, this, [this] {
        ++m_stateReports;
        if (!m_window->isVisible())
            return; // the desktop withdrawing the states of a hidden window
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

QCoro::Task<void> QWindowManager::show()
{
    if (!m_window)
        co_return;
    // Showing a window that is shown already would take it out of full screen.
    if (!m_window->isVisible()) {
        m_window->setVisible(true);
    } else if (!m_window->windowStates().testFlag(Qt::WindowMinimized) && !m_window->isExposed()) {
        // Shown on another workspace: mapped anew, the desktop puts it on the current one.
        m_window->hide();
        m_window->setVisible(true);
    }
    // A minimised window comes back (keeping its maximised or full-screen state).
    if (m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    // Named functions moved in: GCC 12 destroys a lambda converted in an awaited call twice.
    std::function<bool(const QWindow&)> exposed = [](const QWindow& window) { return window.isExposed(); };
    co_await settle(std::move(exposed));
    // Only now are the frame's margins known.
    fitIntoScreen();
}

void QWindowManager::fitIntoScreen()
{
    if (!m_window || !m_window->isVisible() || m_window->screen() == nullptr)
        return;
    if (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect fitted = fitWindowIntoArea(m_window->geometry(), m_window->frameMargins(),
                                           m_window->screen()->availableGeometry(), m_window->minimumSize());
    if (fitted != m_window->geometry())
        m_window->setGeometry(fitted);
}

void QWindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void QWindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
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

bool QWindowManager::isMinimized() const
{
    return m_window && m_window->windowStates().testFlag(Qt::WindowMinimized);
}

bool QWindowManager::isInFront() const
{
    // The desktop unmaps a minimised window and every window of another workspace: not exposed.
    return isVisible() && !isMinimized() && m_window->isExposed();
}

void QWindowManager::setPreventClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
}

QCoro::Task<void> QWindowManager::waitUntilReadyToShow(WindowOptions options)
{
    if (m_window) {
        m_pending = Qt::WindowNoState;
        if (m_window->isVisible())
            m_window->setWindowStates(Qt::WindowNoState);
        if (options.minimumSize.isValid())
            m_window->setMinimumSize(options.minimumSize.toSize());
        if (options.size.isValid()) {
            // The size asked for, as far as the screen's available area (less the frame, where the
            // desktop has reported it yet) takes it; a frame that stands out is moved in when shown.
            QSize size = options.size.toSize();
            if (const QScreen* screen = m_window->screen()) {
                const QRect area = screen->availableGeometry();
                const QMargins frame = m_window->frameMargins();
                size = size.boundedTo(
                               QSize(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom()))
                           .expandedTo(m_window->minimumSize());
            }
            m_window->resize(size);
        }
        fitIntoScreen();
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

QCoro::Task<void> QWindowManager::setState(Qt::WindowState state, bool on)
{
    if (!m_window)
        co_return;
    if (!m_window->isVisible()) {
        m_pending.setFlag(state, on);
        co_return;
    }
    if (m_statesOnExpose != Qt::WindowNoState) {
        m_statesOnExpose.setFlag(state, on);
        co_return;
    }
    Qt::WindowStates states = m_window->windowStates();
    if (states.testFlag(state) == on)
        co_return;
    states.setFlag(state, on);
    m_window->setWindowStates(states);
    // Qt reports the state asked for at once, then each state the desktop passes through. The next
    // change waits until the desktop is done with this one (a report, then quiet): a change asked for
    // in between can undo both.
    const quint64 asked = m_stateReports;
    quint64 seen = asked;
    int quiet = 0;
    std::function<bool(const QWindow&)> settled = [&](const QWindow&) {
        quiet = m_stateReports == seen ? quiet + 1 : 0;
        seen = m_stateReports;
        return seen > asked && quiet >= kQuietTicks;
    };
    co_await settle(std::move(settled));
}

QCoro::Task<void> QWindowManager::settle(std::function<bool(const QWindow&)> done)
{
    const QPointer<QWindow> window = m_window;
    const QPointer<QWindowManager> self(this);
    for (int tick = 0; tick < kSettleTicks && self && window && !done(*window); ++tick)
        co_await Clock::system().sleep(kSettleTick);
}

QCoro::Task<void> QWindowManager::maximize()
{
    co_await setState(Qt::WindowMinimized, false);
    co_await setState(Qt::WindowMaximized, true);
}

QCoro::Task<void> QWindowManager::unmaximize()
{
    co_await setState(Qt::WindowMaximized, false);
}

bool QWindowManager::isMaximized() const
{
    if (!m_window)
        return false;
    const Qt::WindowStates states = m_window->isVisible() ? m_window->windowStates() | m_statesOnExpose : m_pending;
    return states.testFlag(Qt::WindowMaximized);
}

QCoro::Task<void> QWindowManager::setFullScreen(bool fullScreen)
{
    co_await setState(Qt::WindowFullScreen, fullScreen);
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
        found.append(
            {QRectF(geometry.x() * ratio, geometry.y() * ratio, geometry.width() * ratio, geometry.height() * ratio), ratio});
    }
    return found;
}

void QWindowManager::setListener(WindowListener* listener)
{
    m_listener = listener;
}

bool QWindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Expose && m_statesOnExpose != Qt::WindowNoState) {
        const Qt::WindowStates states = std::exchange(m_statesOnExpose, Qt::WindowNoState);
        // After the event: the window is exposed then. Qt skips a request equal to the one it made last.
        QMetaObject::invokeMethod(
            this,
            [this, states] {
                if (!m_window || !m_window->isVisible())
                    return;
                m_window->setWindowStates(Qt::WindowNoState);
                m_window->setWindowStates(states);
            },
            Qt::QueuedConnection);
    }
    if (watched == m_window && event->type() == QEvent::Close && m_onClose) {
        event->ignore();
        m_onClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

const Provider<std::shared_ptr<WindowManager>>
    windowManagerProvider("windowManagerProvider", [](Ref&) -> std::shared_ptr<WindowManager> {
        throw StateError("No main window: the app installs its window manager");
    });

} // namespace ql::platform
