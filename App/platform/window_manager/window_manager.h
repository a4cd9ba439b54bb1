#pragma once

#include "kernel/providers/provider.h"

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWindow;

namespace ql::platform {

/// A screen as the window-size service lists it: its frame in device pixels (geometry × scale factor)
/// and its scale factor (device pixels per logical pixel).
struct ScreenInfo {
    QRectF frame;
    qreal scaleFactor = 1.0;
};

/// The geometry (without the frame) a window of `geometry` with `frame` margins takes so that its frame
/// fits into `area`: at most the area's size less the frame (never under `minimum`), then moved inside
/// the area where it stands out (a window larger than the area even at its minimum keeps its top left
/// corner inside). An invalid area leaves the geometry as it is.
QRect fitWindowIntoArea(const QRect& geometry, const QMargins& frame, const QRect& area, const QSize& minimum);

/// What the window is asked to take once it is ready to show. A normal window keeps its place in the
/// task switcher, and the page covers the whole window, so neither needs an option here.
struct WindowOptions {
    QSizeF size;
    QSizeF minimumSize;
};

/// The events of the main window that its controller follows.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
    virtual void onWindowResize() {}
    virtual void onWindowMove() {}
};

/// The main window as the window controller sees it (window manager and window-size service in one).
/// Bounds are the window's area without the frame the desktop draws around it, in logical pixels. The
/// tasks complete once the desktop has carried the change out (or after a short time when it does not).
class WindowManager {
public:
    virtual ~WindowManager() = default;
    /// Completes when the window can be configured.
    virtual QCoro::Task<void> waitUntilReady() = 0;
    virtual QCoro::Task<void> show() = 0;
    virtual void hide() = 0;
    /// Minimises the window (it stays in the desktop's task list).
    virtual void minimize() = 0;
    virtual void focus() = 0;
    virtual bool isVisible() const = 0;
    /// Whether the window is minimised (a hidden window answers as it was when it was hidden).
    virtual bool isMinimized() const = 0;
    /// Whether the member has the window in front: shown, not minimised and on the screen now (not on
    /// another workspace). Qt on Linux reports all three "not in front" cases only as an inactive
    /// application, which an application in front whose window lost the focus is too.
    virtual bool isInFront() const { return isVisible() && !isMinimized(); }
    /// From now on the close button calls `onClose` instead of closing the window.
    virtual void setPreventClose(std::function<void()> onClose) = 0;

    /// Leaves full screen, unmaximises and restores a minimised window, then applies the options.
    virtual QCoro::Task<void> waitUntilReadyToShow(WindowOptions options) = 0;
    virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF& bounds) = 0;
    virtual void setMinimumSize(const QSizeF& size) = 0;
    virtual QCoro::Task<void> maximize() = 0;
    virtual QCoro::Task<void> unmaximize() = 0;
    virtual bool isMaximized() const = 0;
    virtual QCoro::Task<void> setFullScreen(bool fullScreen) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    /// The screens with their frames and scale factors.
    virtual QList<ScreenInfo> screens() const = 0;
    /// The one listener (none: no events are reported).
    virtual void setListener(WindowListener* listener) = 0;
};

/// The window manager of a `QWindow` (the app's main window). A window that is gone makes every call do
/// nothing. A hidden window keeps its maximised and full-screen states, and those asked for while it is
/// hidden, for when it is shown (by whatever shows it); its state changes while hidden are not reported.
class QWindowManager final : public QObject, public WindowManager {
public:
    explicit QWindowManager(QWindow* window = nullptr);
    /// The window to manage (a close interception and a listener already set apply to it too).
    void setWindow(QWindow* window);
    QCoro::Task<void> waitUntilReady() override;
    QCoro::Task<void> show() override;
    void hide() override;
    void minimize() override;
    void focus() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isInFront() const override;
    void setPreventClose(std::function<void()> onClose) override;

    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options) override;
    QRectF bounds() const override;
    void setBounds(const QRectF& bounds) override;
    void setMinimumSize(const QSizeF& size) override;
    QCoro::Task<void> maximize() override;
    QCoro::Task<void> unmaximize() override;
    bool isMaximized() const override;
    QCoro::Task<void> setFullScreen(bool fullScreen) override;
    void setAlwaysOnTop(bool onTop) override;
    QList<ScreenInfo> screens() const override;
    void setListener(WindowListener* listener) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectWindow();
    QCoro::Task<void> setState(Qt::WindowState state, bool on);
    /// Fits a normal window's frame into the available area of its screen.
    void fitIntoScreen();
    /// Waits until `done` holds for the window, or a second has passed.
    QCoro::Task<void> settle(std::function<bool(const QWindow&)> done);

    QPointer<QWindow> m_window;
    std::function<void()> m_onClose;
    WindowListener* m_listener = nullptr;
    QList<QMetaObject::Connection> m_connections;
    bool m_wasMaximized = false;
    Qt::WindowStates m_pending = Qt::WindowNoState;
    Qt::WindowStates m_statesOnExpose = Qt::WindowNoState;
    quint64 m_stateReports = 0;
};

/// The app's main window. Fails with `StateError` until the app installs its window with an override.
extern const Provider<std::shared_ptr<WindowManager>> windowManagerProvider;

} // namespace ql::platform
