#pragma once

#include "ql_ui_toolkit/app_colors.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <vector>

class QPainter;

namespace ql::ui {

/// The rounded rectangle a box shadow casts before it is blurred.
struct ShadowShape {
    QRectF rect;
    qreal radius;
    friend bool operator==(const ShadowShape&, const ShadowShape&) = default;
};

/// The shape of `shadow` under a box `rect` of corner `radius`: the box moved by the offset and grown
/// by the spread on every side; its corners grow and shrink with it (a negative spread makes them
/// tighter, down to square), as a box shadow's do.
ShadowShape shadowShape(const QRectF& rect, qreal radius, const BoxShadow& shadow);

/// The shadow as an image of `size` (the painting area) over the box `rect` of corner `radius`:
/// the shape filled with the shadow's colour and blurred (sigma = blur / 2).
QImage boxShadowImage(const QSize& size, const QRectF& rect, qreal radius, const BoxShadow& shadow);

/// Paints `shadows` in order under the box `rect` of corner `radius`; `area` is the painting area.
/// Looks like `boxShadowImage` drawn at (0, 0), but blurs only a small image: the shape with its straight
/// middle cut to one row and one column, which are stretched back when drawn. The small images are kept
/// (at most `kBoxShadowsKept`, the least recently used go first), so boxes of one width and corner
/// blur once whatever their height.
void paintBoxShadows(QPainter& painter, const QSize& area, const QRectF& rect, qreal radius,
                     const std::vector<BoxShadow>& shadows);

/// How many blurred small images `paintBoxShadows` keeps at most, and how many it keeps now.
inline constexpr int kBoxShadowsKept = 64;
int boxShadowsKept();

} // namespace ql::ui
