/*
 * Builds, blends and strokes the outline of a text field. paint() strokes what path() returns, and
 * path() and fillPath() take their rounded corners from paintedRadii(), so a rounded stroke and
 * the fill follow the same curve. Blending with a plain underline border goes through
 * UnderlineInputBorder::lerp(), which mixes the side and the radii separately.
 */
#include "ql_ui_toolkit/input_border.h"

#include <QPainter>

#include <algorithm>

namespace ql::ui {

namespace {

qreal mix(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// Mixes each channel by itself, without premultiplying by alpha. Halfway from 0x00FF0000 to
// 0xFFFF0000, red stays 255 and alpha becomes 127.5, rounded to 128.
QRgb mixColor(QRgb a, QRgb b, qreal t)
{
    const auto channel = [t](int x, int y) { return std::clamp(qRound(mix(x, y, t)), 0, 255); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
                 channel(qAlpha(a), qAlpha(b)));
}

BorderSide lerpSide(const BorderSide& a, const BorderSide& b, qreal t)
{
    // The ends return the input itself, so a style of None survives there; in between, the result
    // is Solid unless both sides are None.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    if (a.style == BorderSide::Style::None && b.style == BorderSide::Style::None)
        return a;
    // A side without a line fades as a transparent line of no width.
    const BorderSide from = a.style == BorderSide::Style::None ? BorderSide {b.color & 0x00FFFFFF, 0} : a;
    // Borrowing the other side's colour with alpha 0 keeps the hue steady during the fade. From
    // None to an opaque red of width 2, t 0.25 gives red with alpha 64 and width 0.5.
    const BorderSide to = b.style == BorderSide::Style::None ? BorderSide {a.color & 0x00FFFFFF, 0} : b;
    return {mixColor(from.color, to.color, t), mix(from.width, to.width, t), BorderSide::Style::Solid,
            mix(from.strokeAlign, to.strokeAlign, t)};
}

void addRoundedRect(QPainterPath& path, const QRectF& r, const BorderRadii& radii)
{
    // Runs clockwise from the top edge. Qt counts angles anticlockwise from three o'clock, hence
    // the sweeps of -90. At a corner of radius 0 the two lines simply meet.
    path.moveTo(r.left() + radii.topLeft, r.top());
    path.lineTo(r.right() - radii.topRight, r.top());
    path.arcTo(QRectF(r.right() - 2 * radii.topRight, r.top(), 2 * radii.topRight, 2 * radii.topRight), 90, -90);
    path.lineTo(r.right(), r.bottom() - radii.bottomRight);
    path.arcTo(QRectF(r.right() - 2 * radii.bottomRight, r.bottom() - 2 * radii.bottomRight, 2 * radii.bottomRight,
                      2 * radii.bottomRight),
               0, -90);
    path.lineTo(r.left() + radii.bottomLeft, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radii.bottomLeft, 2 * radii.bottomLeft, 2 * radii.bottomLeft), 270, -90);
    path.lineTo(r.left(), r.top() + radii.topLeft);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radii.topLeft, 2 * radii.topLeft), 180, -90);
    path.closeSubpath();
}

} // namespace

UnderlineInputBorder UnderlineInputBorder::lerp(const UnderlineInputBorder& a, const UnderlineInputBorder& b, qreal t)
{
    return {lerpSide(a.side, b.side, t),
            {mix(a.radius.topLeft, b.radius.topLeft, t), mix(a.radius.topRight, b.radius.topRight, t),
             mix(a.radius.bottomRight, b.radius.bottomRight, t), mix(a.radius.bottomLeft, b.radius.bottomLeft, t)}};
}

BorderRadii QLInputBorder::paintedRadii(const QRectF& rect) const
{
    // A height of 40 gives a limit of 20, so a radius of 28 is drawn as 20 and one of 4 stays 4. A
    // negative height gives a limit of 0.
    const qreal cap = std::max(0.0, rect.height() / 2);
    const BorderRadii& r = radius();
    return {std::min(r.topLeft, cap), std::min(r.topRight, cap), std::min(r.bottomRight, cap), std::min(r.bottomLeft, cap)};
}

QPainterPath QLInputBorder::path(const QRectF& rect) const
{
    QPainterPath result;
    if (side().style == BorderSide::Style::None)
        return result;
    // The radii are tested as given, before the height limit, and the top ones play no part: the
    // default 4, 4, 0, 0 gives two full-width lines.
    if (radius().bottomLeft == 0 && radius().bottomRight == 0) {
        // The left and right edges stay open.
        result.moveTo(rect.bottomLeft());
        result.lineTo(rect.bottomRight());
        result.moveTo(rect.topLeft());
        result.lineTo(rect.topRight());
        return result;
    }
    addRoundedRect(result, rect, paintedRadii(rect));
    return result;
}

// Ignores the side's style, so a field without a border line can still be filled.
QPainterPath QLInputBorder::fillPath(const QRectF& rect) const
{
    QPainterPath result;
    addRoundedRect(result, rect, paintedRadii(rect));
    return result;
}

void QLInputBorder::paint(QPainter& painter, const QRectF& rect) const
{
    const QPainterPath lines = path(rect);
    if (lines.isEmpty())
        return;
    // Centred on the edge whatever the side's stroke alignment says: a pen strokes a path that way.
    QPen pen(QColor::fromRgba(side().color), side().width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(lines);
    painter.restore();
}

QLInputBorder QLInputBorder::scale(qreal t) const
{
    BorderSide s = side();
    s.width = std::max(0.0, s.width * t);
    // A QPen of width 0 still draws a one-pixel line, so a border scaled to nothing needs the
    // style None to disappear.
    if (t <= 0)
        s.style = BorderSide::Style::None;
    const BorderRadii& r = radius();
    return {s, {r.topLeft * t, r.topRight * t, r.bottomRight * t, r.bottomLeft * t}};
}

UnderlineInputBorder QLInputBorder::lerpFrom(const UnderlineInputBorder& other, qreal t) const
{
    return UnderlineInputBorder::lerp(other, m_border, t);
}

UnderlineInputBorder QLInputBorder::lerpTo(const UnderlineInputBorder& other, qreal t) const
{
    return UnderlineInputBorder::lerp(m_border, other, t);
}

} // namespace ql::ui
