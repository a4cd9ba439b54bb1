/*
 * Computes the arcs of a progress ring and paints them. The free functions turn a value or an
 * animation progress into a start and a sweep in radians, and paint() chooses between them by
 * whether m_value is NaN. A setter that really changes its field emits changed(), which the
 * constructor ties to update(), so new properties need only follow the same pattern to be
 * repainted.
 */
#include "ql_ui_toolkit/circular_progress.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ql::ui {

namespace {
constexpr double kPi = std::numbers::pi;
// At value 1 this sweep rounds to 5759 sixteenths of a degree, one short of the full 5760.
constexpr double kTwoPiNearly = 2 * kPi - 0.001;
// Both cycle counts are whole numbers, so the phases at t = 1 equal those at t = 0 and the
// animation repeats without a jump.
constexpr double kPathCycles = 2222;
constexpr double kRotationCycles = 1333;

double fastOutSlowIn(double x)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve.valueForProgress(std::clamp(x, 0.0, 1.0));
}

double fraction(double x)
{
    return x - std::floor(x);
}
} // namespace

ArcGeometry determinateArc(double value)
{
    return {-kPi / 2, std::clamp(value, 0.0, 1.0) * kTwoPiNearly};
}

ArcGeometry trackArc()
{
    return {0, kTwoPiNearly};
}

ArcGeometry indeterminateArc(double t)
{
    const double s = fraction(kPathCycles * t);
    const double head = s <= 0.5 ? fastOutSlowIn(s / 0.5) : 1.0;
    const double tail = s < 0.5 ? 0.0 : fastOutSlowIn((s - 0.5) / 0.5);
    const double offset = fraction(kPathCycles * t);
    const double rotation = fraction(kRotationCycles * t);
    // Over one cycle, tail adds three quarters of a turn and offset one quarter, together a full
    // turn, so the next cycle starts at the angle where this one ended.
    const double start = tail * 3 * kPi / 2 - kPi / 2 + rotation * 2 * kPi + offset * kPi / 2;
    // Halfway through a cycle head is 1 and tail 0, giving the longest sweep, 270 degrees. At its
    // ends the floor of 0.001 still rounds to one sixteenth of a degree in paint().
    const double sweep = std::max(head * 3 * kPi / 2 - tail * 3 * kPi / 2, 0.001);
    return {start, sweep};
}

CircularProgressPainter::CircularProgressPainter(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_value(std::numeric_limits<double>::quiet_NaN())
{
    setAntialiasing(true);
    connect(this, &CircularProgressPainter::changed, this, [this] { update(); });
}

void CircularProgressPainter::setValue(double value)
{
    // NaN never equals itself, so without the second test setting NaN again would emit changed()
    // each time.
    if (value == m_value || (std::isnan(value) && std::isnan(m_value)))
        return;
    m_value = value;
    Q_EMIT changed();
}

void CircularProgressPainter::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT changed();
}

void CircularProgressPainter::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void CircularProgressPainter::setTrackColor(const QColor& color)
{
    if (color == m_trackColor)
        return;
    m_trackColor = color;
    Q_EMIT changed();
}

void CircularProgressPainter::setStrokeWidth(double width)
{
    if (width == m_strokeWidth)
        return;
    m_strokeWidth = width;
    Q_EMIT changed();
}

void CircularProgressPainter::paint(QPainter* painter)
{
    const double side = std::min(width(), height());
    const double inset = m_strokeWidth / 2;
    // A 48 by 40 item with stroke 4 gets a 36 by 36 box at (6, 2): centred, and inset by half the
    // stroke.
    const QRectF box((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - m_strokeWidth, side - m_strokeWidth);
    painter->setRenderHint(QPainter::Antialiasing);
    // QPainter counts angles in 1/16 degree, counter-clockwise: negate to go clockwise.
    const auto draw = [&](const ArcGeometry& arc, const QColor& color) {
        QPen pen(color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap);
        painter->setPen(pen);
        const double toSixteenths = 180.0 / kPi * 16;
        painter->drawArc(box, qRound(-arc.start * toSixteenths), qRound(-arc.sweep * toSixteenths));
    };
    // A default QColor is invalid, so no track is drawn until one is set.
    if (m_trackColor.isValid() && m_trackColor.alpha() > 0)
        draw(trackArc(), m_trackColor);
    draw(std::isnan(m_value) ? indeterminateArc(m_progress) : determinateArc(m_value), m_color);
}

} // namespace ql::ui
