#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace ql::test {

/// An asynchronous step the test opens by hand: coroutines awaiting it resume when it opens.
class Gate {
public:
    // Awaited through this handle: GCC 12 copies an awaitable that is co_awaited as an lvalue.
    struct Waiter {
        Gate* gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Waiter wait() { return Waiter {this}; }
    void open()
    {
        m_open = true;
        for (std::coroutine_handle<> waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

} // namespace ql::test
