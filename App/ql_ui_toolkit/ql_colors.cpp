#include "ql_ui_toolkit/ql_colors.h"

#include "ql_ui_toolkit/color_math.h"

namespace ql::ui {

namespace {
QRgb primaryOver(QRgb base)
{
    return blend(QLColors::brandPrimary, base, QLColors::primaryBlendAlpha);
}
} // namespace

QRgb QLColors::outlineLight()
{
    return atPercent(brandPrimary, 10);
}
QRgb QLColors::outlineVariantLight()
{
    return atPercent(0xFF68758F, 3);
}
QRgb QLColors::outlineVariantDark()
{
    return atPercent(0xFFFFFFFF, 10);
}
QRgb QLColors::outlineLight48()
{
    return atPercent(brandPrimary, 48);
}
QRgb QLColors::outlineDark44()
{
    return atPercent(0xFF3D7AEB, 44);
}
QRgb QLColors::lightSurface()
{
    return primaryOver(0xFFFFFFFF);
}
QRgb QLColors::darkSurface()
{
    return primaryOver(0xFF0A0D14);
}
QRgb QLColors::surfaceContainerLight()
{
    return primaryOver(0xFFF5F7FC);
}
QRgb QLColors::surfaceContainerDark()
{
    return primaryOver(0xFF0F141F);
}
QRgb QLColors::lightSurfaceDim()
{
    return primaryOver(0xFFCCD1DC);
}
QRgb QLColors::darkSurfaceDim()
{
    return blend(0xFF040E21, 0xFF0A0D14, primaryBlendAlpha);
}
QRgb QLColors::disabledTextLight()
{
    return atPercent(0xFF0A0D14, 38);
}
QRgb QLColors::disabledTextDark()
{
    return atPercent(0xFFE5E8EF, 38);
}

} // namespace ql::ui
