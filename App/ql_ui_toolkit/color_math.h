#pragma once

#include <QRgb>

namespace ql::ui {

/// The alpha of an opacity: round(255 × opacity), halves away from zero, clamped to 0…255.
int alphaForOpacity(double opacity);

/// `color` with its alpha replaced by alphaForOpacity(opacity); red, green and blue stay.
QRgb withOpacity(QRgb color, double opacity);

/// `color` with the alpha round(255 × percent / 100), computed exactly.
QRgb atPercent(QRgb color, int percent);

/// `color` with the alpha `alpha`.
QRgb withAlpha(QRgb color, int alpha);

/// `input` laid over the opaque `base` at alpha `alpha`: source-over with integer division by 255.
/// Below 1 gives the base, 255 or more gives the input.
QRgb blend(QRgb input, QRgb base, int alpha);

} // namespace ql::ui
