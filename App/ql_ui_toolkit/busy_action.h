#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace ql::ui {

/// Runs a screen action, then calls the screen's `done` callback (a button leaving its busy state) whatever
/// happened, as long as the object that started it still lives; a failure is passed on after the call.
inline QCoro::Task<void> runThenCallDone(QPointer<QObject> context, QCoro::Task<void> task, QJSValue done)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (context && done.isCallable())
        done.call();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ql::ui
