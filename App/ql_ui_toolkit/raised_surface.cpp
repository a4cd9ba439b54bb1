#include "ql_ui_toolkit/raised_surface.h"

#include "ql_ui_toolkit/box_shadow.h"

#include <cmath>

namespace ql::ui {

QLRaisedSurface::QLRaisedSurface(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void QLRaisedSurface::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

std::vector<BoxShadow> QLRaisedSurface::elevationOneShadows()
{
    return {{0x33000000, {0, 2}, 1, -1}, {0x24000000, {0, 1}, 1, 0}, {0x1F000000, {0, 1}, 3, 0}};
}

void QLRaisedSurface::paint(QPainter* painter)
{
    const qreal m = shadowMargin();
    const QRectF surface(m, m, width() - 2 * m, height() - 2 * m);
    if (surface.width() <= 0 || surface.height() <= 0)
        return;
    const QSize area(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    paintBoxShadows(*painter, area, surface, std::min(m_radius, std::min(surface.width(), surface.height()) / 2),
                    elevationOneShadows());
}

} // namespace ql::ui
