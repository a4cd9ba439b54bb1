#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QThreadPool;

namespace ql {

/// Replies at least this large are read (parsed and converted to records) off the UI thread.
inline constexpr qsizetype kOffThreadReadBytes = 256 * 1024;

/// Notes that the calling thread made, copied, decoded or wrote a buffer of `bytes` of a reply body. Only the
/// application's own thread is counted: tests check that a large body's buffers are left to the reply readers.
void noteBodyBuffer(qsizetype bytes);
/// The largest body buffer noted on the application's thread since the last reset (tests).
qsizetype largestBodyBufferOnAppThread();
void resetLargestBodyBufferOnAppThread();

namespace detail {

/// The pool that reads large replies: two threads, idle ones end after a while.
QThreadPool& replyReaderPool();
void startOnReplyReader(std::function<void()> job);

template<typename T>
struct OffThreadOutcome {
    std::optional<T> value;
    std::exception_ptr failure;
};

} // namespace detail

/// Starts `job` on a thread of its own, detached: for work the start does ahead of the UI thread, which
/// touches nothing another thread uses unguarded. The thread may outlive every object of the program;
/// the process does not wait for it at exit.
void startDetached(std::function<void()> job);

/// Runs `work` on a reply-reader thread and resumes the caller on its own thread with its result (its
/// failure is rethrown there). `work` takes values and gives a value: it touches nothing that another
/// thread uses (no provider, no QObject, no log line). Only for reading large replies; everything else
/// stays on the UI thread.
template<typename T, typename Work>
QCoro::Task<T> offThread(Work work)
{
    auto outcome = std::make_shared<detail::OffThreadOutcome<T>>();
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> done = promise->future();
    promise->start();
    detail::startOnReplyReader([work = std::move(work), outcome, promise]() mutable {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

} // namespace ql
