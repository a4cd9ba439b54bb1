/*
 * Picks the gradient card's border, background and shadow colours from the dark, highlighted,
 * selected and variant flags. Values are QRgb, with alpha in the top byte.
 */
#include "ql_ui_toolkit/app_colors.h"

#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/ql_colors.h"

namespace ql::ui {

GradientPair AppColors::cardBorder(bool dark, bool highlighted)
{
    // Both ends are equal, so a highlighted border is one flat colour; otherwise it fades from 15
    // to 4 percent.
    if (highlighted) {
        const QRgb color = atPercent(0xFF3D7AEB, dark ? 25 : 20);
        return {color, color};
    }
    // The top colour's green differs from the bottom's by one: 0x76 against 0x75.
    return {atPercent(0xFF68768F, 15), atPercent(0xFF68758F, 4)};
}

GradientPair AppColors::darkVariantCardBackground(bool dark)
{
    if (dark)
        return {0xFF0A0D14, 0xFF0A0D14};
    return {QLColors::surfaceContainerLight(), QLColors::surfaceContainerLight()};
}

std::vector<BoxShadow> AppColors::cardShadow(bool dark)
{
    if (dark) {
        // Alpha 0xCC is 204 of 255, or 80 percent; 0x05 is about 2 percent.
        return {{0xCC0A0D14, {4, 4}, 16, 4}, {0x05F8FAFE, {-2, -2}, 8, 0}, {0x8C000000, {2, 2}, 6, 0}};
    }
    return {{0x3F1D64E8, {0, 6}, 8, -8}, {0x14000000, {0, 4}, 6, 0}};
}

GradientPair AppColors::cardBackgroundGradient(bool dark, bool selected, bool variantBackground)
{
    // Tested first, so variantBackground has no effect on a selected card.
    if (selected)
        return dark ? GradientPair {0xFF1E2738, 0xFF263045} : GradientPair {0xFFE7F0FF, 0xFFDAE6FC};
    if (variantBackground)
        return darkVariantCardBackground(dark);
    return dark ? GradientPair {0xFF0C111B, 0xFF101726} : GradientPair {0xFFFCFCFE, 0xFFFCFCFE};
}

} // namespace ql::ui
