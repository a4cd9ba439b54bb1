/*
 * Delays an action and lets a later call replace it. Waits are not interrupted: each carries the
 * generation it was started with, and on waking it fires only if that number is still current.
 * After two quick runs, wait 1 finds generation 2 and does nothing.
 */
#include "kernel/async/debouncer.h"

#include "kernel/async/spawn.h"
#include "kernel/clock.h"

namespace ql {

namespace {

// Holds the state weakly: a debouncer destroyed during the wait is never touched.
QCoro::Task<void> fireAfter(Clock* clock, std::chrono::milliseconds delay, std::weak_ptr<void> alive,
                            std::function<void(std::uint64_t)> fire, std::uint64_t generation)
{
    co_await clock->sleep(delay);
    if (!alive.expired())
        fire(generation);
}

} // namespace

Debouncer::Debouncer(Clock& clock, std::chrono::milliseconds delay) : m_clock(clock), m_delay(delay) {}

Debouncer::~Debouncer()
{
    cancel();
}

void Debouncer::run(std::function<void()> action)
{
    const std::uint64_t generation = ++m_state->generation;
    m_state->action = std::move(action);
    std::weak_ptr<State> weak = m_state;
    auto fire = [weak](std::uint64_t due) {
        auto state = weak.lock();
        if (!state || state->generation != due || !state->action)
            return;
        // Taken out before the call, so the action may itself call `run` without its new action
        // being cleared afterwards.
        auto action = std::exchange(state->action, nullptr);
        action();
    };
    spawn(fireAfter(&m_clock, m_delay, m_state, std::move(fire), generation));
}

void Debouncer::cancel()
{
    ++m_state->generation;
    m_state->action = nullptr;
}

bool Debouncer::isPending() const
{
    return static_cast<bool>(m_state->action);
}

} // namespace ql
