/*
 * Provides the threads for work kept off the UI thread: a small shared pool for reading replies
 * and detached threads for single jobs. It also keeps a high-water mark of body buffers handled on
 * the application's thread.
 */
#include "kernel/async/off_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <thread>

namespace ql::detail {

QThreadPool& replyReaderPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool; // lives for the process: its threads may outlast every other object
        // A third job waits in the pool's queue until one of the two threads is free.
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(30'000);
        made->setObjectName(QStringLiteral("ReplyReaders"));
        return made;
    }();
    return *pool;
}

void startOnReplyReader(std::function<void()> job)
{
    replyReaderPool().start(std::move(job));
}

} // namespace ql::detail

namespace ql {
namespace {

std::atomic<qsizetype>& largestOnAppThread()
{
    static std::atomic<qsizetype> largest {0};
    return largest;
}

} // namespace

void noteBodyBuffer(qsizetype bytes)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    std::atomic<qsizetype>& largest = largestOnAppThread();
    // Only the application's thread gets this far, so two notes cannot race between the load and
    // the store.
    if (bytes > largest.load(std::memory_order_relaxed))
        largest.store(bytes, std::memory_order_relaxed);
}

qsizetype largestBodyBufferOnAppThread()
{
    return largestOnAppThread().load(std::memory_order_relaxed);
}

void resetLargestBodyBufferOnAppThread()
{
    largestOnAppThread().store(0, std::memory_order_relaxed);
}

void startDetached(std::function<void()> job)
{
    // An exception that escapes `job` would terminate the process, so the job must handle its own.
    std::thread(std::move(job)).detach();
}

} // namespace ql
