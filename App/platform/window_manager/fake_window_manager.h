#pragma once

#include "platform/window_manager/window_manager.h"

#include <QStringList>

#include <coroutine>
#include <utility>
#include <vector>

namespace ql::platform {

/// A window manager for tests: records the calls (with their arguments, as "setBounds 1,2,3,4"), and is
/// ready only once `becomeReady` is called. The window's own reactions (events of a resize, a move or
/// a maximise) are reported to the listener as a real window would.
class FakeWindowManager final : public WindowManager {
public:
    QStringList calls;
    bool visible = true;
    bool minimized = false;
    /// On the current workspace (false: on another one).
    bool onWorkspace = true;
    bool maximized = false;
    bool fullScreen = false;
    bool alwaysOnTop = false;
    QRectF currentBounds {100, 100, 800, 600};
    QList<ScreenInfo> screenList {{QRectF(0, 0, 1920, 1080), 1.0}};

    QCoro::Task<void> waitUntilReady() override
    {
        if (!m_ready)
            co_await Waiter {this};
    }
    void becomeReady()
    {
        m_ready = true;
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }
    QCoro::Task<void> show() override
    {
        calls << QStringLiteral("show");
        visible = true;
        co_return;
    }
    void hide() override
    {
        calls << QStringLiteral("hide");
        visible = false;
    }
    void minimize() override
    {
        calls << QStringLiteral("minimize");
        minimized = true;
    }
    void focus() override { calls << QStringLiteral("focus"); }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool isInFront() const override { return visible && !minimized && onWorkspace; }
    void setPreventClose(std::function<void()> onClose) override
    {
        calls << QStringLiteral("preventClose");
        m_onClose = std::move(onClose);
    }
    /// The close button: closes unless closing is intercepted.
    void pressClose()
    {
        if (m_onClose)
            m_onClose();
        else
            visible = false;
    }

    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options) override
    {
        calls << QStringLiteral("readyToShow %1x%2 min %3x%4")
                     .arg(options.size.width())
                     .arg(options.size.height())
                     .arg(options.minimumSize.width())
                     .arg(options.minimumSize.height());
        fullScreen = false;
        maximized = false;
        currentBounds.setSize(options.size);
        co_return;
    }
    QRectF bounds() const override { return currentBounds; }
    void setBounds(const QRectF& bounds) override
    {
        calls << QStringLiteral("setBounds %1,%2,%3,%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
        moveTo(bounds);
    }
    void setMinimumSize(const QSizeF& size) override
    {
        calls << QStringLiteral("minimumSize %1x%2").arg(size.width()).arg(size.height());
    }
    QCoro::Task<void> maximize() override
    {
        calls << QStringLiteral("maximize");
        setMaximized(true);
        co_return;
    }
    QCoro::Task<void> unmaximize() override
    {
        calls << QStringLiteral("unmaximize");
        setMaximized(false);
        co_return;
    }
    bool isMaximized() const override { return maximized; }
    QCoro::Task<void> setFullScreen(bool on) override
    {
        calls << QStringLiteral("fullScreen %1").arg(on);
        fullScreen = on;
        co_return;
    }
    void setAlwaysOnTop(bool on) override
    {
        calls << QStringLiteral("alwaysOnTop %1").arg(on);
        alwaysOnTop = on;
    }
    QList<ScreenInfo> screens() const override { return screenList; }
    void setListener(WindowListener* listener) override
    {
        calls << QStringLiteral("listener");
        m_listener = listener;
    }

    /// The member moves or resizes the window (events as a real window reports them).
    void moveTo(const QRectF& bounds)
    {
        const bool moved = bounds.topLeft() != currentBounds.topLeft();
        const bool resized = bounds.size() != currentBounds.size();
        currentBounds = bounds;
        if (m_listener && moved)
            m_listener->onWindowMove();
        if (m_listener && resized)
            m_listener->onWindowResize();
    }
    /// The member maximises or restores the window.
    void setMaximized(bool on)
    {
        if (on == maximized)
            return;
        maximized = on;
        if (!m_listener)
            return;
        if (on)
            m_listener->onWindowMaximize();
        else
            m_listener->onWindowUnmaximize();
    }

private:
    // Only a plain pointer: GCC 12 may destroy a brace-initialised awaiter twice.
    struct Waiter {
        FakeWindowManager* manager;
        bool await_ready() const noexcept { return manager->m_ready; }
        void await_suspend(std::coroutine_handle<> handle) { manager->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    bool m_ready = false;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::function<void()> m_onClose;
    WindowListener* m_listener = nullptr;
};

} // namespace ql::platform
