#pragma once

#include "kernel/async/unhandled_error.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace ql {

namespace detail {

template<typename T>
QCoro::Task<void> runDetached(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

template<typename T, typename Continuation>
QCoro::Task<void> runDetached(QPointer<const QObject> context, QCoro::Task<T> task, Continuation continuation)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            if (context)
                continuation();
        } else {
            T value = co_await task;
            if (context) {
                if constexpr (std::is_invocable_v<Continuation&, T>)
                    continuation(std::move(value));
                else
                    continuation();
            }
        }
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

} // namespace detail

/// Lets `task` run on by itself. A failure that escapes it goes to the unhandled-error handler; it
/// never ends the process.
template<typename T>
void spawn(QCoro::Task<T> task)
{
    // The wrapper's frame frees itself when it completes.
    detail::runDetached(std::move(task));
}

/// Lets `task` run on by itself and then calls `continuation` (with the task's value, if it takes
/// one), but only while `context` still exists: a destroyed context is never touched. Failures of the
/// task or of the continuation go to the unhandled-error handler.
template<typename T, typename Continuation>
requires std::is_invocable_v<Continuation&> ||(!std::is_void_v<T> && std::is_invocable_v<Continuation&, T>)void spawn(
    const QObject* context, QCoro::Task<T> task, Continuation continuation)
{
    detail::runDetached(QPointer<const QObject>(context), std::move(task), std::move(continuation));
}

} // namespace ql
