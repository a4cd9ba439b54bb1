/*
 * Replaces the alpha of packed colours and mixes two colours; withOpacity() and atPercent() only
 * work out an alpha and leave the rest to withAlpha().
 */
#include "ql_ui_toolkit/color_math.h"

#include <algorithm>
#include <cmath>

namespace ql::ui {

int alphaForOpacity(double opacity)
{
    // Negated so that NaN gives 0 too.
    if (!(opacity > 0))
        return 0;
    // The small term keeps decimal halves (0.3 × 255 = 76.5) from falling just below .5 in binary.
    const double alpha = std::floor(255.0 * opacity + 0.5 + 1e-9);
    return static_cast<int>(std::clamp(alpha, 0.0, 255.0));
}

QRgb withAlpha(QRgb color, int alpha)
{
    return qRgba(qRed(color), qGreen(color), qBlue(color), std::clamp(alpha, 0, 255));
}

QRgb withOpacity(QRgb color, double opacity)
{
    return withAlpha(color, alphaForOpacity(opacity));
}

QRgb atPercent(QRgb color, int percent)
{
    const int clamped = std::clamp(percent, 0, 100);
    // Adding 50 rounds to the nearest: 25 percent gives 6425 / 100 = 64.
    return withAlpha(color, (255 * clamped + 50) / 100);
}

QRgb blend(QRgb input, QRgb base, int alpha)
{
    if (alpha < 1)
        return base;
    if (alpha >= 255)
        return input;
    const auto mix = [alpha](int in, int under) { return (alpha * in + (255 - alpha) * under) / 255; };
    // Mixed results are opaque, whatever alpha the two colours carry.
    return qRgba(mix(qRed(input), qRed(base)), mix(qGreen(input), qGreen(base)), mix(qBlue(input), qBlue(base)), 255);
}

} // namespace ql::ui
