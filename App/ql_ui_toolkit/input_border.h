#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QRgb>

class QPainter;

namespace ql::ui {

/// One side of a border: colour, width, line style and where the stroke lies (-1 inside the edge,
/// 0 centred on it, 1 outside).
struct BorderSide {
    enum class Style { None, Solid };
    QRgb color = 0xFF000000;
    qreal width = 1;
    Style style = Style::Solid;
    qreal strokeAlign = -1;
    friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

/// The four corner radii of a rounded rectangle.
struct BorderRadii {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;
    static BorderRadii all(qreal r) { return {r, r, r, r}; }
    friend bool operator==(const BorderRadii&, const BorderRadii&) = default;
};

/// The plain underline input border (side and radii), and its interpolation.
struct UnderlineInputBorder {
    BorderSide side;
    BorderRadii radius = {4, 4, 0, 0};
    static UnderlineInputBorder lerp(const UnderlineInputBorder& a, const UnderlineInputBorder& b, qreal t);
    friend bool operator==(const UnderlineInputBorder&, const UnderlineInputBorder&) = default;
};

/// The border every text field draws. Of the underline kind (a floating label sits inside the field),
/// but it outlines the whole field: square bottom corners give only the top and bottom lines; otherwise
/// the rounded outline with each radius limited to half the field's height, the stroke centred on the
/// edge. A change from one QLInputBorder to another is not blended.
class QLInputBorder {
public:
    QLInputBorder() = default;
    QLInputBorder(BorderSide side, BorderRadii radius) : m_border {side, radius} {}

    const BorderSide& side() const { return m_border.side; }
    const BorderRadii& radius() const { return m_border.radius; }

    /// The lines the border strokes on `rect` (empty when the side's style is none).
    QPainterPath path(const QRectF& rect) const;
    /// The radii as they are drawn on `rect`: each limited to half its height.
    BorderRadii paintedRadii(const QRectF& rect) const;
    /// The area a fill takes: the rounded rectangle with the painted radii.
    QPainterPath fillPath(const QRectF& rect) const;
    /// Strokes path(rect) in the side's colour and width.
    void paint(QPainter& painter, const QRectF& rect) const;

    /// The side's width and the radii multiplied by `t`.
    QLInputBorder scale(qreal t) const;
    /// From another QLInputBorder: that border, unchanged.
    QLInputBorder lerpFrom(const QLInputBorder& other, qreal) const { return other; }
    /// From a plain underline border: the underline interpolation.
    UnderlineInputBorder lerpFrom(const UnderlineInputBorder& other, qreal t) const;
    /// To another QLInputBorder: that border, unchanged.
    QLInputBorder lerpTo(const QLInputBorder& other, qreal) const { return other; }
    /// To a plain underline border: the underline interpolation.
    UnderlineInputBorder lerpTo(const UnderlineInputBorder& other, qreal t) const;

    friend bool operator==(const QLInputBorder&, const QLInputBorder&) = default;

private:
    UnderlineInputBorder m_border;
};

} // namespace ql::ui
