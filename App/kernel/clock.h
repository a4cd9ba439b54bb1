#pragma once

#include <QDateTime>

#include <chrono>

#include <qcoro/qcorotask.h>

namespace ql {

/// The source of "now" and of waits. Injected everywhere time matters so that back-off, countdowns,
/// day files and display rules are testable without waiting (tests use the kit's FakeClock).
class Clock {
public:
    virtual ~Clock() = default;

    /// The current local date and time.
    virtual QDateTime now() const = 0;

    /// Completes after `duration` of this clock's time has passed.
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;

    qint64 nowMsSinceEpoch() const { return now().toMSecsSinceEpoch(); }

    /// The process-wide wall clock.
    static Clock& system();
};

/// The wall clock with event-loop timers.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;
};

} // namespace ql
