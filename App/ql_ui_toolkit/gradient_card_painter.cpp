/*
 * Draws a card in layers, back to front: shadows, gradient fill, then gradient border, so each
 * layer covers the one below. The four flags only choose colours; geometry comes from the item's
 * size less the shadow margin. Writing a flag from QML emits `changed`, which schedules a repaint.
 */
#include "ql_ui_toolkit/gradient_card_painter.h"

#include "ql_ui_toolkit/app_colors.h"
#include "ql_ui_toolkit/box_shadow.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace ql::ui {

namespace {

QColor c(QRgb rgb)
{
    return QColor::fromRgba(rgb);
}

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
    // With a margin of 28, an item 56 wide or less has no room for a card and paints nothing.
    if (card.width() <= 0 || card.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);

    const QSize size(static_cast<int>(std::ceil(width())), static_cast<int>(std::ceil(height())));
    paintBoxShadows(*painter, size, card, kRadius, AppColors::cardShadow(m_dark));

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
    // A pen straddles its path, so the path is inset by half the width: inset 1, the 2-wide stroke
    // covers 0 to 2 inside the edge, and radius 13 keeps its outer arc at 14.
    painter->drawRoundedRect(card.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
}

} // namespace ql::ui
