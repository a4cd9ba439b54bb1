#include "kernel/async/off_thread.h"

#include <QThreadPool>

#include <thread>

namespace ql::detail {

QThreadPool& replyReaderPool()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool; // lives for the process: its threads may outlast every other object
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

void startDetached(std::function<void()> job)
{
    std::thread(std::move(job)).detach();
}

} // namespace ql
