#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// Paints the gradient card's frame: soft shadows, the gradient background and the 2-wide gradient
/// border, corner radius 14. The item is larger than the card by `shadowMargin` on every side so the
/// shadows have room; the card itself fills the rest.
class GradientCardPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark MEMBER m_dark NOTIFY changed)
    Q_PROPERTY(bool selected MEMBER m_selected NOTIFY changed)
    Q_PROPERTY(bool variantBackground MEMBER m_variantBackground NOTIFY changed)
    Q_PROPERTY(bool highlightBorder MEMBER m_highlightBorder NOTIFY changed)
    Q_PROPERTY(qreal shadowMargin READ shadowMargin CONSTANT)

public:
    explicit GradientCardPainter(QQuickItem* parent = nullptr);

    static constexpr qreal kRadius = 14;
    static constexpr qreal kBorderWidth = 2;
    qreal shadowMargin() const { return 28; }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    bool m_dark = false;
    bool m_selected = false;
    bool m_variantBackground = false;
    bool m_highlightBorder = false;
};

} // namespace ql::ui
