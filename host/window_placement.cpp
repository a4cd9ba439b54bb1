/*
 * Computes where the main window's frame starts, near the area's top right corner.
 */
#include "window_placement.h"

namespace ql::host {

namespace {
constexpr int kMargin = 20;
}

QPoint mainWindowOrigin(const QRect& frame, const std::optional<QRect>& availableArea)
{
    if (!availableArea)
        return frame.topLeft();
    // An area 1920 wide at x 0 and a frame 800 wide give x 1100.
    return {availableArea->x() + availableArea->width() - frame.width() - kMargin, availableArea->y() + kMargin};
}

} // namespace ql::host
