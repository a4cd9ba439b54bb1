#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSGTextureProvider>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::ui {

/// Shows an item's layer clipped to a rounded rectangle: `layer.enabled: true;
/// layer.effect: QLRoundedClip { radius: 12 }`. It draws the layer's texture in horizontal strips
/// (one per pixel row at the corners, one for the middle), so it clips the same way on every
/// scene-graph backend, including the software one, whose clip nodes can only be rectangles.
class QLRoundedClip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    /// The layer's texture provider; the layer sets it.
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit QLRoundedClip(QQuickItem* parent = nullptr);

    QObject* source() const { return m_source; }
    void setSource(QObject* source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    /// The strips that make up a rounded rectangle of `size` and corner `radius` (limited to half of
    /// the smaller side): together they cover the rectangle less its four rounded-off corners.
    static std::vector<QRectF> strips(const QSizeF& size, qreal radius);

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<QQuickItem> m_source;
    qreal m_radius = 0;
    QSGTextureProvider* m_provider = nullptr;
};

} // namespace ql::ui
