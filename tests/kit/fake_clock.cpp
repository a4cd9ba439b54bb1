/*
 * Keeps virtual time as an origin plus elapsed milliseconds and parks sleeping coroutines in a map
 * ordered by due time, then arrival. Only `advance` moves the elapsed count, and it resumes due
 * sleepers inline, on the caller's stack. The random source checks its values once and then
 * replays them in a cycle.
 */
#include "kit/fake_clock.h"

#include "kernel/errors.h"

#include <algorithm>
#include <string>

namespace ql::test {

struct FakeClock::SleepAwaiter {
    FakeClock& clock;
    qint64 dueMs;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> sleeper)
    {
        clock.m_sleepers.emplace(std::pair(dueMs, clock.m_nextSequence++), sleeper);
    }
    void await_resume() const noexcept {}
};

FakeClock::FakeClock(QDateTime start) : m_origin(std::move(start)) {}

QDateTime FakeClock::now() const
{
    return m_origin.addMSecs(m_elapsedMs);
}

void FakeClock::setNow(QDateTime now)
{
    // With 5000 ms elapsed the origin lands 5 s before `now`, so now() adds them back and reports
    // `now` exactly.
    m_origin = now.addMSecs(-m_elapsedMs);
}

QCoro::Task<void> FakeClock::sleep(std::chrono::milliseconds duration)
{
    m_sleeps.push_back(duration);
    if (duration.count() <= 0)
        co_return;
    if (m_autoAdvance) {
        advance(duration);
        co_return;
    }
    co_await SleepAwaiter {*this, m_elapsedMs + duration.count()};
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    const qint64 target = m_elapsedMs + std::max<qint64>(duration.count(), 0);
    // One sleeper at a time: a resumed sleeper may add new ones (or advance again itself).
    while (!m_sleepers.empty() && m_sleepers.begin()->first.first <= target) {
        // Out of the map before it resumes, as the resumed coroutine may change the map.
        const auto node = m_sleepers.extract(m_sleepers.begin());
        // A nested advance may have gone further already; time must not run back.
        m_elapsedMs = std::max(m_elapsedMs, node.key().first);
        node.mapped().resume();
    }
    m_elapsedMs = std::max(m_elapsedMs, target);
}

FixedRandomSource::FixedRandomSource(std::vector<double> values) : m_values(std::move(values))
{
    if (m_values.empty())
        throw RangeError("FixedRandomSource needs at least one value", "values");
    for (double value : m_values) {
        // Written as a negation so that NaN is refused too.
        if (!(value >= 0.0 && value < 1.0))
            throw RangeError("FixedRandomSource values must lie in [0, 1)", "values", std::to_string(value));
    }
}

double FixedRandomSource::nextDouble()
{
    return m_values[m_draws++ % m_values.size()];
}

} // namespace ql::test
