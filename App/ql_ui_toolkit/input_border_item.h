#pragma once

#include "ql_ui_toolkit/input_border.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// Draws a text field's background: the fill and the QLInputBorder with four equal radii. The
/// field's rectangle is the item less `outset` on every side, so the half of the stroke that lies
/// outside the field's edge is drawn too; place the item with `anchors.margins: -outset`.
class QLInputBorderPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY changed)
    Q_PROPERTY(qreal outset READ outset CONSTANT)

public:
    explicit QLInputBorderPainter(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal borderWidth() const { return m_width; }
    void setBorderWidth(qreal width);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    qreal outset() const { return 4; }

    /// The border drawn with the current properties.
    QLInputBorder border() const;
    /// The field's rectangle inside the item.
    QRectF fieldRect() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    QColor m_color = Qt::black;
    qreal m_width = 1;
    qreal m_radius = 0;
    QColor m_fill = Qt::transparent;
};

} // namespace ql::ui
