#include "ql_ui_toolkit/ql_color_scheme.h"

#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/ql_colors.h"

#include <QColor>

namespace ql::ui {

namespace {
// The roles the scheme does not give: the same derivation in both themes.
void fillDerivedRoles(QLColorScheme& s)
{
    s.tertiary = s.tertiaryContainer = s.secondary;
    s.onTertiary = s.onTertiaryContainer = s.onSecondary;
    s.surfaceVariant = s.surface;
    s.onSurfaceVariant = s.onSurface;
    s.inverseSurface = s.onSurface;
    s.onInverseSurface = s.surface;
    s.inversePrimary = s.onPrimary;
    s.surfaceTint = s.primary;
    s.shadow = s.scrim = 0xFF000000;
}
} // namespace

QLColorScheme QLColorScheme::light()
{
    QLColorScheme s;
    s.brightness = Brightness::Light;
    s.primary = 0xFF1D64E8;
    s.onPrimary = 0xFFFFFFFF;
    s.primaryContainer = 0xFFDFE9FC;
    s.onPrimaryContainer = 0xFF040E21;
    s.secondary = 0xFF9B98D8;
    s.onSecondary = 0xFFFFFFFF;
    s.secondaryContainer = 0xFFDEDDF2;
    s.onSecondaryContainer = 0xFF0B0B14;
    s.error = 0xFFB3261E;
    s.onError = 0xFFFFFFFF;
    s.errorContainer = 0xFFF9DEDC;
    s.onErrorContainer = 0xFF410E0B;
    s.surface = 0xFFFFFFFF;
    s.onSurface = 0xFF0A0D14;
    s.background = 0xFFFFFFFF;
    s.onBackground = 0xFF0A0D14;
    s.outline = QLColors::outlineLight();
    s.outlineVariant = QLColors::outlineVariantLight();
    fillDerivedRoles(s);
    return s;
}

QLColorScheme QLColorScheme::dark()
{
    QLColorScheme s;
    s.brightness = Brightness::Dark;
    s.primary = 0xFF5E90EF;
    s.onPrimary = 0xFF081D42;
    s.primaryContainer = 0xFF113985;
    s.onPrimaryContainer = 0xFFDFE9FC;
    s.secondary = 0xFFBEBAE5;
    s.onSecondary = 0xFF23203D;
    s.secondaryContainer = 0xFFDEDDF2;
    s.onSecondaryContainer = 0xFFDEDDF2;
    s.error = 0xFFF2B8B5;
    s.onError = 0xFF601410;
    s.errorContainer = 0xFF8C1D18;
    s.onErrorContainer = 0xFFF9DEDC;
    s.surface = 0xFF0A0D14;
    s.onSurface = 0xFFE5E8EF;
    s.background = 0xFF0A0D14;
    s.onBackground = 0xFFE5E8EF;
    s.outline = atPercent(0xFF3D7AEB, 20);
    s.outlineVariant = QLColors::outlineVariantDark();
    fillDerivedRoles(s);
    return s;
}

QVariantMap QLColorScheme::toVariantMap() const
{
    const auto c = [](QRgb rgb) { return QVariant::fromValue(QColor::fromRgba(rgb)); };
    return {
        {QStringLiteral("primary"), c(primary)},
        {QStringLiteral("onPrimary"), c(onPrimary)},
        {QStringLiteral("primaryContainer"), c(primaryContainer)},
        {QStringLiteral("onPrimaryContainer"), c(onPrimaryContainer)},
        {QStringLiteral("secondary"), c(secondary)},
        {QStringLiteral("onSecondary"), c(onSecondary)},
        {QStringLiteral("secondaryContainer"), c(secondaryContainer)},
        {QStringLiteral("onSecondaryContainer"), c(onSecondaryContainer)},
        {QStringLiteral("tertiary"), c(tertiary)},
        {QStringLiteral("onTertiary"), c(onTertiary)},
        {QStringLiteral("tertiaryContainer"), c(tertiaryContainer)},
        {QStringLiteral("onTertiaryContainer"), c(onTertiaryContainer)},
        {QStringLiteral("error"), c(error)},
        {QStringLiteral("onError"), c(onError)},
        {QStringLiteral("errorContainer"), c(errorContainer)},
        {QStringLiteral("onErrorContainer"), c(onErrorContainer)},
        {QStringLiteral("surface"), c(surface)},
        {QStringLiteral("onSurface"), c(onSurface)},
        {QStringLiteral("background"), c(background)},
        {QStringLiteral("onBackground"), c(onBackground)},
        {QStringLiteral("surfaceVariant"), c(surfaceVariant)},
        {QStringLiteral("onSurfaceVariant"), c(onSurfaceVariant)},
        {QStringLiteral("outline"), c(outline)},
        {QStringLiteral("outlineVariant"), c(outlineVariant)},
        {QStringLiteral("inverseSurface"), c(inverseSurface)},
        {QStringLiteral("onInverseSurface"), c(onInverseSurface)},
        {QStringLiteral("inversePrimary"), c(inversePrimary)},
        {QStringLiteral("surfaceTint"), c(surfaceTint)},
        {QStringLiteral("shadow"), c(shadow)},
        {QStringLiteral("scrim"), c(scrim)},
    };
}

} // namespace ql::ui
