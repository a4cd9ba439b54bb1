/*
 * Writes timing lines from a Qt Quick window's signals, each feature switched on by an environment
 * variable read once at set-up. The frame handlers run directly on the thread that emits
 * frameSwapped, so the time is taken at the swap and not when the window's thread gets round to
 * it. Flags used by these handlers are therefore atomic, and shared pointers keep them alive after
 * the set-up function has returned.
 */
#include "first_frame_report.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ql::host {

namespace {

long long monotonicNs()
{
    // The steady clock does not jump when the system time is changed, so differences between lines
    // stay valid.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

const char* graphicsApiName(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return "software";
    case QSGRendererInterface::OpenGL:
        return "opengl";
    case QSGRendererInterface::Vulkan:
        return "vulkan";
    default:
        return "other";
    }
}

} // namespace

void reportFirstFrameWhenAsked(QWindow& window)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(&window);
    if (!quickWindow || !std::getenv("QUILLORANE_REPORT_FIRST_FRAME"))
        return;
    const long long pid = QCoreApplication::applicationPid();
    // Set while the next frame is the first since the window was shown.
    auto pending = std::make_shared<std::atomic_bool>(true);
    // Showing arms the flag and the next swapped frame clears it; hiding leaves it as it is.
    QObject::connect(quickWindow, &QWindow::visibleChanged, quickWindow, [pending, pid](bool visible) {
        if (visible)
            pending->store(true);
        std::fprintf(stderr, "QL_WINDOW_STATE %lld %lld %s\n", monotonicNs(), pid, visible ? "shown" : "hidden");
        std::fflush(stderr);
    });
    // Emitted on the render thread where there is one.
    QObject::connect(
        quickWindow, &QQuickWindow::frameSwapped, quickWindow,
        [quickWindow, pending, pid, named = std::make_shared<std::atomic_bool>(false)] {
            // The exchange reads and clears in one step, so just the first frame after a showing
            // gets past here.
            if (!pending->exchange(false))
                return;
            const long long ns = monotonicNs();
            std::fprintf(stderr, "QL_FIRST_FRAME %lld %lld\n", ns, pid);
            // Unlike pending this is never reset: a window shown and drawn three times gives three
            // first-frame lines but one renderer line.
            if (!named->exchange(true)) {
                const QSGRendererInterface* renderer = quickWindow->rendererInterface();
                std::fprintf(stderr, "QL_SCENE_GRAPH %lld %lld %s\n", ns, pid,
                             renderer ? graphicsApiName(renderer->graphicsApi()) : "unknown");
            }
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}

void journalFramesWhenAsked(QWindow& window)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(&window);
    const char* path = std::getenv("QUILLORANE_FRAME_JOURNAL");
    if (!quickWindow || !path || !*path)
        return;
    std::FILE* journal = std::fopen(path, "w");
    if (!journal)
        return;
    // Emitted on the render thread where there is one; the next frame is asked for on the window's thread.
    QObject::connect(
        quickWindow, &QQuickWindow::frameSwapped, quickWindow,
        [quickWindow, journal] {
            std::fprintf(journal, "%lld\n", monotonicNs());
            std::fflush(journal);
            // Queued so that update runs on the window's thread: when that thread is busy the call
            // waits, which widens the gap to the next line.
            QMetaObject::invokeMethod(quickWindow, &QQuickWindow::update, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace ql::host
