#include "ql_ui_toolkit/rounded_clip.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGImageNode>
#include <QSGTextureProvider>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace ql::ui {

namespace {

// The strips' parent. A layer renders its item only when asked to, before the frame is drawn. A
// transform node (the identity) because the software renderer places nodes added later under a
// plain node without their item's position.
class StripsNode : public QSGTransformNode {
public:
    StripsNode() { setFlag(UsePreprocess); }
    void preprocess() override
    {
        if (auto* layer = qobject_cast<QSGDynamicTexture*>(texture))
            layer->updateTexture();
    }
    QPointer<QSGTexture> texture;
};

} // namespace

QLRoundedClip::QLRoundedClip(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void QLRoundedClip::setSource(QObject* source)
{
    auto* item = qobject_cast<QQuickItem*>(source);
    if (item == m_source)
        return;
    m_source = item;
    update();
    Q_EMIT sourceChanged();
}

void QLRoundedClip::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void QLRoundedClip::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

std::vector<QRectF> QLRoundedClip::strips(const QSizeF& size, qreal radius)
{
    const qreal w = size.width();
    const qreal h = size.height();
    std::vector<QRectF> result;
    if (w <= 0 || h <= 0)
        return result;
    const qreal r = std::clamp(radius, 0.0, std::min(w, h) / 2);
    // Each corner row is as wide as the rounded edge at the row's middle.
    for (qreal top = 0; top < r; top += 1) {
        const qreal rowHeight = std::min(1.0, r - top);
        const qreal dy = r - (top + rowHeight / 2);
        const qreal inset = r - std::sqrt(std::max(0.0, r * r - dy * dy));
        result.emplace_back(inset, top, w - 2 * inset, rowHeight);
        result.emplace_back(inset, h - top - rowHeight, w - 2 * inset, rowHeight);
    }
    if (h - 2 * r > 0)
        result.emplace_back(0, r, w, h - 2 * r);
    return result;
}

QSGNode* QLRoundedClip::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    QSGTextureProvider* provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    if (!texture || width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    if (provider != m_provider) {
        // The layer re-renders on the render thread; draw its new content at the next frame.
        connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
        m_provider = provider;
    }
    // Rebuilt on every change: a few dozen nodes, and the texture's size follows the layer's.
    auto* root = oldNode ? static_cast<StripsNode*>(oldNode) : new StripsNode;
    // Removing a child does not delete it: the strips of the previous frame go here.
    while (QSGNode* strip = root->firstChild()) {
        root->removeChildNode(strip);
        delete strip;
    }
    root->texture = texture;
    // A layer has no size until its first grab, later in this frame; it will be the item's in pixels.
    QSize textureSize = texture->textureSize();
    if (textureSize.isEmpty())
        textureSize = (QSizeF(std::ceil(width()), std::ceil(height())) * window()->effectiveDevicePixelRatio()).toSize();
    const qreal sx = textureSize.width() / width();
    const qreal sy = textureSize.height() / height();
    for (const QRectF& strip : strips(size(), m_radius)) {
        QSGImageNode* node = window()->createImageNode();
        node->setFlag(QSGNode::OwnedByParent);
        node->setOwnsTexture(false);
        node->setTexture(texture);
        node->setFiltering(QSGTexture::Linear);
        node->setRect(strip);
        node->setSourceRect(QRectF(strip.x() * sx, strip.y() * sy, strip.width() * sx, strip.height() * sy));
        root->appendChildNode(node);
    }
    return root;
}

} // namespace ql::ui
