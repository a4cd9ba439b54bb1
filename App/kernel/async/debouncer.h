#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ql {

class Clock;

/// A restartable one-shot: `run` arms it with an action that runs once `delay` of the clock's time has
/// passed without another `run`; each `run` replaces the pending action and starts the wait anew.
/// Destroying the debouncer (or `cancel`) drops the pending action. The clock must outlive the waits.
class Debouncer {
public:
    Debouncer(Clock& clock, std::chrono::milliseconds delay);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void run(std::function<void()> action);
    void cancel();
    /// True while an action waits for its turn.
    bool isPending() const;

    std::chrono::milliseconds delay() const { return m_delay; }

private:
    struct State {
        std::uint64_t generation = 0;
        std::function<void()> action;
    };

    Clock& m_clock;
    std::chrono::milliseconds m_delay;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace ql
