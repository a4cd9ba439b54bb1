#pragma once

#include <QPointF>
#include <QRgb>

#include <utility>
#include <vector>

namespace ql::ui {

/// A box shadow.
struct BoxShadow {
    QRgb color;
    QPointF offset;
    double blur;
    double spread;
    friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

/// Two colours of a gradient, first then second.
using GradientPair = std::pair<QRgb, QRgb>;

/// The colours the gradient card is drawn with.
struct AppColors {
    /// The border gradient, top first.
    static GradientPair cardBorder(bool dark, bool highlighted);
    static GradientPair darkVariantCardBackground(bool dark);
    /// The card's shadows, in drawing order.
    static std::vector<BoxShadow> cardShadow(bool dark);
    /// The background gradient (top-left to bottom centre); selected wins over variant.
    static GradientPair cardBackgroundGradient(bool dark, bool selected, bool variantBackground);
};

} // namespace ql::ui
