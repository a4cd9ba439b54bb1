#pragma once

#include "platform/window_manager/window_manager.h"

#include <QStringList>

#include <coroutine>
#include <utility>
#include <vector>

namespace ql::platform {

/// A window manager for tests: records the calls, and is ready only once `becomeReady` is called.
class FakeWindowManager final : public WindowManager {
public:
    QStringList calls;
    bool visible = true;

    QCoro::Task<void> waitUntilReady() override
    {
        if (!m_ready)
            co_await Waiter{this};
    }
    void becomeReady()
    {
        m_ready = true;
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }
    void show() override
    {
        calls << QStringLiteral("show");
        visible = true;
    }
    void hide() override
    {
        calls << QStringLiteral("hide");
        visible = false;
    }
    void focus() override { calls << QStringLiteral("focus"); }
    bool isVisible() const override { return visible; }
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
};

} // namespace ql::platform
