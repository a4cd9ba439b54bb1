/*
 * Loads an SVG's bytes when the source changes and rasterises them again on each paint. Only the
 * bytes are kept, so render parses them anew at the size it is given, and paint asks for the
 * item's size in device pixels. Colour and fit act in render alone, so their setters need only a
 * repaint.
 */
#include "ql_ui_toolkit/svg_image.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace ql::ui {

QLSvg::QLSvg(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QLSvg::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    // QFile knows resources by a leading colon: qrc:/a.svg becomes :/a.svg.
    const QString path = source.scheme() == u"qrc"_s ? u":"_s + source.path()
                         : source.isLocalFile()      ? source.toLocalFile()
                                                     : source.toString();
    // No source, no image: an empty name is not opened (Qt warns on each attempt).
    m_data.clear();
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            m_data = file.readAll();
    }
    QSvgRenderer renderer(m_data);
    m_loaded = renderer.isValid();
    if (m_loaded) {
        const QSize size = renderer.defaultSize();
        setImplicitSize(size.width(), size.height());
    }
    // This also notifies for loaded, so m_loaded must be set before it.
    emit sourceChanged();
    update();
}

void QLSvg::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void QLSvg::setFit(Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    emit fitChanged();
    update();
}

QImage QLSvg::render(QSize size) const
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so this must precede the early return.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(m_data);
    if (!renderer.isValid() || size.isEmpty())
        return image;

    QSizeF drawn = renderer.defaultSize();
    if (m_fit == Fill || drawn.isEmpty())
        drawn = size;
    else
        drawn.scale(size, m_fit == Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    // Centres the drawing. A 100x50 image in 40x40 gives 40x20 at (0, 10) for Contain, and 80x40
    // at (-20, 0) for Cover, where the image's edges crop the rest.
    const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2, drawn.width(), drawn.height());

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    if (m_color.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), m_color);
    }
    return image;
}

void QLSvg::paint(QPainter* painter)
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image = render((size() * ratio).toSize());
    // Without this, a 24-unit item at ratio 2 would show its 48-pixel image at double size.
    image.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), image);
}

} // namespace ql::ui
