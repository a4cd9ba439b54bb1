#pragma once

#include "kernel/clock.h"

namespace ql::test {

/// A clock that stands still at a set local time.
class StillClock final : public Clock {
public:
    explicit StillClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    QCoro::Task<void> sleep(std::chrono::milliseconds) override { co_return; }
    void set(QDateTime now) { m_now = std::move(now); }

private:
    QDateTime m_now;
};

} // namespace ql::test
