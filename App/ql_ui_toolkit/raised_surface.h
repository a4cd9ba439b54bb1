#pragma once

#include "ql_ui_toolkit/app_colors.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::ui {

/// The shadow of a raised surface of elevation 1 (the standard umbra, penumbra and ambient shadows)
/// under a rounded rectangle. The item is larger than the surface by `shadowMargin` on every side;
/// the surface itself, and what is on it, are drawn by the items above.
class QLRaisedSurface : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal shadowMargin READ shadowMargin CONSTANT)

public:
    explicit QLRaisedSurface(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal shadowMargin() const { return 6; }

    static std::vector<BoxShadow> elevationOneShadows();

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void radiusChanged();

private:
    qreal m_radius = 0;
};

} // namespace ql::ui
