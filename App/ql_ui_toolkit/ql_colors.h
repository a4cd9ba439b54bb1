#pragma once

#include <QRgb>

namespace ql::ui {

/// The toolkit's named colour constants, read by the themes and by a few screens directly. Several
/// are a base colour with the brand primary laid over it at alpha 10 (see blend()).
struct QLColors {
    static constexpr QRgb brandPrimary = 0xFF1D64E8;
    static constexpr int primaryBlendAlpha = 10;

    static QRgb outlineLight();
    static QRgb outlineVariantLight();
    static QRgb outlineVariantDark();
    static QRgb outlineLight48();
    static QRgb outlineDark44();
    static QRgb lightSurface();
    static QRgb darkSurface();
    static QRgb surfaceContainerLight();
    static QRgb surfaceContainerDark();
    static QRgb lightSurfaceDim();
    static QRgb darkSurfaceDim();
    static QRgb lightSurfaceBright() { return 0xFFF9F9FB; }
    static QRgb disabledTextLight();
    static QRgb disabledTextDark();
    static QRgb onSurfaceVariantLight() { return 0xFF2D3648; }
    static QRgb onSurfaceVariantDark() { return 0xFFC0C6D3; }
    static QRgb inverseOnSurface() { return 0xFFF2F3F7; }
};

} // namespace ql::ui
