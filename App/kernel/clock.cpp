/*
 * Takes local time from Qt and turns a wait into a coroutine suspended on a timer, without
 * blocking the thread.
 */
#include "kernel/clock.h"

#include <qcoro/qcorotimer.h>

namespace ql {

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QCoro::Task<void> SystemClock::sleep(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

} // namespace ql
