#pragma once

#include "kernel/errors.h"
#include "kit/patience.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace ql::test {

/// What a task ended with, filled in as soon as it completes. A test can drive the task with a FakeClock
/// and look at the result without an event loop, or turn the loop with `runToEnd`.
///
/// Tasks that may fail are always awaited inside a wrapper coroutine that keeps the failure:
/// QCoro::waitFor never returns from a task that throws.
template<typename T>
struct Outcome {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr failure;

    QString failureText() const { return QString::fromStdString(describe(failure)); }
};

namespace detail {

template<typename T>
QCoro::Task<void> fill(std::shared_ptr<Outcome<T>> outcome, QCoro::Task<T> task)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

} // namespace detail

/// Starts `task`; its outcome fills in when it ends.
template<typename T>
std::shared_ptr<Outcome<T>> observe(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    detail::fill(outcome, std::move(task));
    return outcome;
}

/// Turns the event loop until `done()` holds or `limit` (the kit's patience) has passed; false when it never held.
template<typename F>
bool spinUntil(F done, std::chrono::milliseconds limit = patience())
{
    QDeadlineTimer deadline(limit);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

/// Starts `task` and turns the event loop until it ends (at most the kit's patience); `done` tells whether it did.
template<typename T>
std::shared_ptr<Outcome<T>> runToEnd(QCoro::Task<T> task)
{
    auto outcome = observe(std::move(task));
    spinUntil([&] { return outcome->done; });
    return outcome;
}

/// Runs `task` to its end with the event loop turning: its value, or its failure rethrown here.
template<typename T>
T run(QCoro::Task<T> task)
{
    const auto outcome = runToEnd(std::move(task));
    if (!outcome->done)
        throw std::runtime_error("the task did not finish within the test kit's patience");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

/// The failure of `outcome` as an `E`; none when it did not fail or failed with another kind.
template<typename E, typename T>
std::optional<E> failureAs(const Outcome<T>& outcome)
{
    if (!outcome.failure)
        return std::nullopt;
    try {
        std::rethrow_exception(outcome.failure);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace ql::test
