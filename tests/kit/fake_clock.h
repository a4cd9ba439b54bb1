#pragma once

#include "kernel/clock.h"
#include "kernel/random_source.h"

#include <QDateTime>

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace ql::test {

/// A clock that only moves when told. Sleepers wait until `advance` passes their due time and are then
/// resumed in due order (equal due times in the order they went to sleep). In auto-advance mode a sleep
/// moves time forward by its duration and completes at once. A sleep of zero or less completes at once.
/// Due times count elapsed time: `setNow` moves the wall time without waking anyone.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 3, 15), QTime(9, 30), Qt::LocalTime));

    QDateTime now() const override;
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;

    /// Sets the local date and time that now() reports.
    void setNow(QDateTime now);

    /// Moves time forward by `duration`, resuming every sleeper that falls due on the way (including
    /// ones that go to sleep again during this call).
    void advance(std::chrono::milliseconds duration);

    void setAutoAdvance(bool on) { m_autoAdvance = on; }
    bool autoAdvance() const { return m_autoAdvance; }

    /// Every duration passed to sleep(), in order.
    const std::vector<std::chrono::milliseconds>& sleeps() const { return m_sleeps; }
    void clearSleeps() { m_sleeps.clear(); }

    std::size_t pendingSleepers() const { return m_sleepers.size(); }

private:
    struct SleepAwaiter;

    QDateTime m_origin;
    qint64 m_elapsedMs = 0;
    bool m_autoAdvance = false;
    std::uint64_t m_nextSequence = 0;
    // (due time in elapsed ms, arrival order) → suspended sleeper
    std::map<std::pair<qint64, std::uint64_t>, std::coroutine_handle<>> m_sleepers;
    std::vector<std::chrono::milliseconds> m_sleeps;
};

/// A random source that returns a scripted sequence of values in [0, 1), over and over.
class FixedRandomSource final : public RandomSource {
public:
    /// Throws ql::RangeError for an empty sequence or a value outside [0, 1).
    explicit FixedRandomSource(std::vector<double> values);

    double nextDouble() override;

    /// How many values have been drawn.
    std::size_t draws() const { return m_draws; }

private:
    std::vector<double> m_values;
    std::size_t m_draws = 0;
};

} // namespace ql::test
