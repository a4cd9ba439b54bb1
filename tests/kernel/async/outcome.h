#pragma once

#include "kernel/errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace ql::test {

/// What a task ended with, filled in as soon as it completes; lets a test drive a task with a
/// FakeClock and look at the result without an event loop.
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

template<typename T>
std::shared_ptr<Outcome<T>> observe(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    detail::fill(outcome, std::move(task));
    return outcome;
}

} // namespace ql::test
