#pragma once

#include "ql_ui_toolkit/app_colors.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::ui {

/// The shadow of a raised surface of elevation 1 or 4 (the standard umbra, penumbra and ambient
/// shadows) under a rounded rectangle. The item is larger than the surface by `shadowMargin` on every
/// side; the surface itself, and what is on it, are drawn by the items above. A `shadowColor` takes the
/// place of black: the strongest layer gets its alpha, the others keep their share of it.
class QLRaisedSurface : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(int elevation READ elevation WRITE setElevation NOTIFY elevationChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY shadowColorChanged)
    Q_PROPERTY(qreal shadowMargin READ shadowMargin NOTIFY elevationChanged)

public:
    explicit QLRaisedSurface(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    int elevation() const { return m_elevation; }
    /// 1 or 4; other values are taken as the nearer of the two.
    void setElevation(int elevation);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    qreal shadowMargin() const { return m_elevation >= 4 ? 14 : 6; }

    static std::vector<BoxShadow> elevationOneShadows();
    static std::vector<BoxShadow> elevationFourShadows();
    /// The shadows of an elevation in `color` (invalid: the standard black ones).
    static std::vector<BoxShadow> shadowsFor(int elevation, const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void radiusChanged();
    void elevationChanged();
    void shadowColorChanged();

private:
    qreal m_radius = 0;
    int m_elevation = 1;
    QColor m_shadowColor;
};

} // namespace ql::ui
