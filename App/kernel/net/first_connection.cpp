/*
 * Keeps one process-wide step and runs it under a lock before the first network access manager is
 * made, so other threads wait until it has finished.
 */
#include "kernel/net/first_connection.h"

#include <QNetworkAccessManager>

#include <mutex>
#include <utility>

namespace ql::net {

namespace {

struct FirstConnection {
    std::recursive_mutex mutex;
    std::function<void()> step;
    bool prepared = false;
};

FirstConnection& state()
{
    static FirstConnection made;
    return made;
}

} // namespace

void setFirstConnectionStep(std::function<void()> step)
{
    FirstConnection& first = state();
    const std::lock_guard lock(first.mutex);
    if (first.prepared) {
        if (step)
            step();
        return;
    }
    first.step = std::move(step);
}

void beforeFirstConnection()
{
    FirstConnection& first = state();
    const std::lock_guard lock(first.mutex);
    if (first.prepared)
        return;
    // Set before the step runs: a step that makes a manager itself re-enters on the same thread
    // through the recursive mutex and must return here.
    first.prepared = true;
    if (const std::function<void()> step = std::exchange(first.step, nullptr))
        step();
}

QNetworkAccessManager* newNetworkAccessManager(QObject* parent)
{
    beforeFirstConnection();
    return new QNetworkAccessManager(parent);
}

} // namespace ql::net
