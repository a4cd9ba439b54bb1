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

void QLRaisedSurface::setElevation(int elevation)
{
    const int next = elevation >= 3 ? 4 : 1;
    if (next == m_elevation)
        return;
    m_elevation = next;
    update();
    Q_EMIT elevationChanged();
}

void QLRaisedSurface::setShadowColor(const QColor& color)
{
    if (color == m_shadowColor)
        return;
    m_shadowColor = color;
    update();
    Q_EMIT shadowColorChanged();
}

std::vector<BoxShadow> QLRaisedSurface::elevationOneShadows()
{
    return {{0x33000000, {0, 2}, 1, -1}, {0x24000000, {0, 1}, 1, 0}, {0x1F000000, {0, 1}, 3, 0}};
}

std::vector<BoxShadow> QLRaisedSurface::elevationFourShadows()
{
    return {{0x33000000, {0, 2}, 4, -1}, {0x24000000, {0, 4}, 5, 0}, {0x1F000000, {0, 1}, 10, 0}};
}

std::vector<BoxShadow> QLRaisedSurface::shadowsFor(int elevation, const QColor& color)
{
    std::vector<BoxShadow> shadows = elevation >= 4 ? elevationFourShadows() : elevationOneShadows();
    if (!color.isValid())
        return shadows;
    const int strongest = qAlpha(shadows.front().color);
    for (BoxShadow& shadow : shadows) {
        const int alpha = static_cast<int>(std::lround(color.alpha() * qAlpha(shadow.color) / double(strongest)));
        shadow.color = qRgba(color.red(), color.green(), color.blue(), alpha);
    }
    return shadows;
}

void QLRaisedSurface::paint(QPainter* painter)
{
    const qreal m = shadowMargin();
    const QRectF surface(m, m, width() - 2 * m, height() - 2 * m);
    if (surface.width() <= 0 || surface.height() <= 0)
        return;
    const QSize area(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    paintBoxShadows(*painter, area, surface, std::min(m_radius, std::min(surface.width(), surface.height()) / 2),
                    shadowsFor(m_elevation, m_shadowColor));
}

} // namespace ql::ui
