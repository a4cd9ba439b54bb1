#include "ql_ui_toolkit/box_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ql::ui {

namespace {

// One box-blur pass over an alpha plane, along x or y.
void boxBlurAlpha(std::vector<float>& alpha, int w, int h, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    std::vector<float> out(alpha.size());
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const auto index = [&](int i) {
            return horizontal ? static_cast<std::size_t>(line * w + i) : static_cast<std::size_t>(i * w + line);
        };
        float sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += alpha[index(i)];
        for (int i = 0; i < length; ++i) {
            out[index(i)] = sum * scale;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= alpha[index(leaving)];
            if (entering < length)
                sum += alpha[index(entering)];
        }
    }
    alpha.swap(out);
}

} // namespace

ShadowShape shadowShape(const QRectF& rect, qreal radius, const BoxShadow& shadow)
{
    const qreal s = shadow.spread;
    return {rect.adjusted(-s, -s, s, s).translated(shadow.offset), std::max(0.0, radius + s)};
}

QImage boxShadowImage(const QSize& size, const QRectF& rect, qreal radius, const BoxShadow& shadow)
{
    const int w = size.width();
    const int h = size.height();
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    const ShadowShape shape = shadowShape(rect, radius, shadow);
    if (shape.rect.width() > 0 && shape.rect.height() > 0) {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(shape.rect, shape.radius, shape.radius);
    }
    std::vector<float> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[static_cast<std::size_t>(y * w + x)] = line[x] / 255.0f;
    }
    // Three box passes approximate a Gaussian of sigma = blur / 2.
    const int boxRadius = static_cast<int>(std::lround(shadow.blur / 2.0 * 0.87));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, w, h, boxRadius, true);
        boxBlurAlpha(alpha, w, h, boxRadius, false);
    }
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    const float a = qAlpha(shadow.color) / 255.0f;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float k = alpha[static_cast<std::size_t>(y * w + x)] * a;
            line[x] = qPremultiply(
                qRgba(qRed(shadow.color), qGreen(shadow.color), qBlue(shadow.color), static_cast<int>(std::lround(k * 255))));
        }
    }
    return result;
}

void paintBoxShadows(QPainter& painter, const QSize& area, const QRectF& rect, qreal radius,
                     const std::vector<BoxShadow>& shadows)
{
    for (const BoxShadow& shadow : shadows)
        painter.drawImage(QPointF(0, 0), boxShadowImage(area, rect, radius, shadow));
}

} // namespace ql::ui
