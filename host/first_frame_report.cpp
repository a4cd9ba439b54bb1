#include "first_frame_report.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ql::host {

void reportFirstFrameWhenAsked(QWindow& window)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(&window);
    if (!quickWindow || !std::getenv("QUILLORANE_REPORT_FIRST_FRAME"))
        return;
    const long long pid = QCoreApplication::applicationPid();
    // Set while the next frame is the first since the window was shown.
    auto pending = std::make_shared<std::atomic_bool>(true);
    QObject::connect(quickWindow, &QWindow::visibleChanged, quickWindow, [pending](bool visible) {
        if (visible)
            pending->store(true);
    });
    // Emitted on the render thread where there is one.
    QObject::connect(
        quickWindow, &QQuickWindow::frameSwapped, quickWindow,
        [pending, pid] {
            if (!pending->exchange(false))
                return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "QL_FIRST_FRAME %lld %lld\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                         pid);
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}

} // namespace ql::host
