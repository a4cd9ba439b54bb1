/*
 * Runs a coroutine and tells a QML callback when it ends, whether `then` is called before or after
 * that end.
 */
#include "ui/desktop/pages/pending_action.h"

#include "kernel/async/spawn.h"
#include "kernel/async/unhandled_error.h"

#include <QQmlEngine>

namespace ql::pages {
namespace {

// A failure still ends the action, so nothing waits for ever.
QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

} // namespace

PendingAction* PendingAction::start(QCoro::Task<void> task)
{
    auto* action = new PendingAction;
    // A parentless object handed to QML could otherwise be garbage collected while the task still
    // runs.
    QQmlEngine::setObjectOwnership(action, QQmlEngine::CppOwnership);
    spawn(action, guarded(std::move(task)), [action] { action->finish(); });
    return action;
}

void PendingAction::then(QJSValue done, QJSValue)
{
    // The task has already ended, so `finish` will not run again to make this call.
    if (m_finished) {
        if (done.isCallable())
            done.call();
        return;
    }
    m_done = std::move(done);
}

void PendingAction::finish()
{
    // Set before the callback runs, so a `then` made from inside it is answered at once.
    m_finished = true;
    if (m_done.isCallable())
        m_done.call();
    m_done = QJSValue();
    deleteLater();
}

} // namespace ql::pages
