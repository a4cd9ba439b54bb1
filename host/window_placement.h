#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace ql::host {

/// Where the main window's frame goes: 20 points left of the available area's right edge and 20 below
/// its top (Qt's y axis points down). Nothing is clamped, so a window wider than the area less 20
/// points extends past its left edge. Without an available area (no screen) the frame stays where it is.
QPoint mainWindowOrigin(const QRect& frame, const std::optional<QRect>& availableArea);

} // namespace ql::host
