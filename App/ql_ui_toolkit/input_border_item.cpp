/*
 * Paints a text field's background from a few QML properties. A setter that really changes a value
 * emits changed(), which the constructor ties to update(), so the scene graph later calls paint().
 * That call builds the border afresh from the current properties and keeps no drawing state
 * between calls.
 */
#include "ql_ui_toolkit/input_border_item.h"

#include <QPainter>

namespace ql::ui {

QLInputBorderPainter::QLInputBorderPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QLInputBorderPainter::changed, this, [this] { update(); });
}

void QLInputBorderPainter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void QLInputBorderPainter::setBorderWidth(qreal width)
{
    if (width == m_width)
        return;
    m_width = width;
    Q_EMIT changed();
}

void QLInputBorderPainter::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT changed();
}

void QLInputBorderPainter::setFillColor(const QColor& color)
{
    if (color == m_fill)
        return;
    m_fill = color;
    Q_EMIT changed();
}

// A width of 0 or less becomes the style None, because a pen of width 0 would still draw a
// hairline. An invalid colour becomes fully transparent.
QLInputBorder QLInputBorderPainter::border() const
{
    // The theme's fields take a 1-wide side; the painter owns where the stroke lies.
    const BorderSide side {m_color.isValid() ? m_color.rgba() : 0u, m_width,
                           m_width > 0 ? BorderSide::Style::Solid : BorderSide::Style::None, 0};
    return {side, BorderRadii::all(m_radius)};
}

// With an outset of 4, an item of 208 by 48 holds a field of 200 by 40 at (4, 4).
QRectF QLInputBorderPainter::fieldRect() const
{
    const qreal m = outset();
    return QRectF(m, m, width() - 2 * m, height() - 2 * m);
}

void QLInputBorderPainter::paint(QPainter* painter)
{
    const QRectF field = fieldRect();
    if (field.width() <= 0 || field.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QLInputBorder b = border();
    if (m_fill.isValid() && m_fill.alpha() > 0)
        painter->fillPath(b.fillPath(field), m_fill);
    // Stroked after the fill, so the inner half of the line lies over the fill's edge.
    b.paint(*painter, field);
}

} // namespace ql::ui
