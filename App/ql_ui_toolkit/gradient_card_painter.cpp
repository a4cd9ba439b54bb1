#include "ql_ui_toolkit/gradient_card_painter.h"

#include "ql_ui_toolkit/app_colors.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ql::ui {

namespace {

// One box-blur pass over the alpha of a premultiplied single-colour image, along x or y.
void boxBlurAlpha(std::vector<float>& alpha, int w, int h, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    std::vector<float> out(alpha.size());
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int i) -> float& {
            return horizontal ? alpha[static_cast<std::size_t>(line * w + i)]
                              : alpha[static_cast<std::size_t>(i * w + line)];
        };
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? at(i) : 0.0f;
        for (int i = 0; i < length; ++i) {
            const std::size_t index = horizontal ? static_cast<std::size_t>(line * w + i)
                                                 : static_cast<std::size_t>(i * w + line);
            out[index] = sum * scale;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= at(leaving);
            if (entering < length)
                sum += at(entering);
        }
    }
    alpha.swap(out);
}

QImage shadowImage(const QSize& size, const QRectF& rect, qreal radius, const BoxShadow& shadow)
{
    const int w = size.width();
    const int h = size.height();
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF spread = rect.adjusted(-shadow.spread, -shadow.spread, shadow.spread, shadow.spread)
                                  .translated(shadow.offset);
        p.drawRoundedRect(spread, radius + std::max(0.0, shadow.spread), radius + std::max(0.0, shadow.spread));
    }
    std::vector<float> alpha(static_cast<std::size_t>(w * h));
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
            line[x] = qPremultiply(qRgba(qRed(shadow.color), qGreen(shadow.color), qBlue(shadow.color),
                                         static_cast<int>(std::lround(k * 255))));
        }
    }
    return result;
}

QColor c(QRgb rgb) { return QColor::fromRgba(rgb); }

} // namespace

GradientCardPainter::GradientCardPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &GradientCardPainter::changed, this, [this] { update(); });
}

void GradientCardPainter::paint(QPainter* painter)
{
    const qreal m = shadowMargin();
    const QRectF card(m, m, width() - 2 * m, height() - 2 * m);
    if (card.width() <= 0 || card.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    for (const BoxShadow& shadow : AppColors::cardShadow(m_dark))
        painter->drawImage(QPointF(0, 0), shadowImage(size, card, kRadius, shadow));

    const GradientPair background = AppColors::cardBackgroundGradient(m_dark, m_selected, m_variantBackground);
    QLinearGradient fill(card.topLeft(), QPointF(card.center().x(), card.bottom()));
    fill.setColorAt(0, c(background.first));
    fill.setColorAt(1, c(background.second));
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(card, kRadius, kRadius);

    // The border lies inside the card's edge.
    const GradientPair border = AppColors::cardBorder(m_dark, m_highlightBorder);
    QLinearGradient stroke(card.topLeft(), card.bottomLeft());
    stroke.setColorAt(0, c(border.first));
    stroke.setColorAt(1, c(border.second));
    const qreal half = kBorderWidth / 2;
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(stroke), kBorderWidth));
    painter->drawRoundedRect(card.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
}

} // namespace ql::ui
