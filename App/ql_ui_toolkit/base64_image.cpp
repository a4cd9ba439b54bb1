/*
 * Decodes the image as soon as the text or layout size changes, but takes its dominant colour on a
 * later event loop turn.
 */
#include "ql_ui_toolkit/base64_image.h"

#include "ql_ui_toolkit/palette_extractor.h"

#include <QPainter>
#include <QTimer>

namespace ql::ui {

Base64Image::Base64Image(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void Base64Image::setBase64(const QString& text)
{
    if (text == m_base64)
        return;
    m_base64 = text;
    reload();
}

void Base64Image::setLayoutSize(int size)
{
    if (size == m_layoutSize)
        return;
    m_layoutSize = size;
    reload();
}

void Base64Image::reload()
{
    m_image = QImage::fromData(decodeBase64Png(m_base64), "PNG");
    // Two changes in one turn queue two timers, with generations 1 and 2; the first finds
    // m_generation at 2 and does nothing, so only the latest image is examined.
    const int generation = ++m_generation;
    Q_EMIT base64Changed();
    update();
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == m_generation)
            extract();
    });
}

void Base64Image::extract()
{
    if (m_image.isNull())
        return;
    // White is used when no colour is found.
    const QColor next = QColor::fromRgba(toolboxIconColor(m_image, m_layoutSize).value_or(0xFFFFFFFF));
    if (next == m_dominant)
        return;
    m_dominant = next;
    Q_EMIT dominantColorChanged();
}

void Base64Image::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}

} // namespace ql::ui
