#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// Start and sweep of a progress arc, in radians (0 = 3 o'clock, positive = clockwise on screen).
struct ArcGeometry {
    double start;
    double sweep;
};

/// The arc of a determinate indicator: from the top, clockwise, over clamp(value, 0, 1) of the circle.
ArcGeometry determinateArc(double value);
/// The arc of the endless indicator at animation progress t (0…1 over the whole repeating cycle).
ArcGeometry indeterminateArc(double t);
/// The full track circle.
ArcGeometry trackArc();

/// Paints a progress ring: the optional track, and the arc for `value` (or, when `value` is not a
/// number, the endless arc at `progress`). Round caps; stroke inside the item's square.
class CircularProgressPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit CircularProgressPainter(QQuickItem* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor trackColor() const { return m_trackColor; }
    void setTrackColor(const QColor& color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    double m_value;
    double m_progress = 0;
    QColor m_color;
    QColor m_trackColor;
    double m_strokeWidth = 4;
};

} // namespace ql::ui
