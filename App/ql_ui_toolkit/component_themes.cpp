/*
 * Builds the colours, sizes and text style names of the user interface components for light or
 * dark brightness. The builders choose their colours through pick() and the small helpers on top
 * of it and return a new ComponentTheme by value, so they share no state. Where a colour depends
 * on the widget's state, the rules of its StateValue are tried in the order written, which makes
 * that order part of the design. componentThemes() gathers the results under the component names.
 * Property names are plain strings: a misspelt one still compiles, and the component just keeps
 * its own default.
 */
#include "ql_ui_toolkit/component_themes.h"

#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/ql_colors.h"

namespace ql::ui {

namespace {

using S = QLState;
// As the result of a rule this hands the choice back to the component's own default. That is not
// the same as 0x00000000, which is a given colour that happens to be transparent.
constexpr std::nullopt_t kDefault = std::nullopt;

bool isDark(Brightness b)
{
    return b == Brightness::Dark;
}
// Light comes first, dark second. Both have the same type, so swapped arguments compile without a
// warning.
QRgb pick(Brightness b, QRgb light, QRgb dark)
{
    return isDark(b) ? dark : light;
}
// Colour literals here are 0xAARRGGBB. The leading FF makes them opaque; a literal written without
// it would be fully transparent.
QRgb primaryOf(Brightness b)
{
    return pick(b, 0xFF1D64E8, 0xFF5E90EF);
}
QRgb disabledText(Brightness b)
{
    return pick(b, QLColors::disabledTextLight(), QLColors::disabledTextDark());
}
QRgb errorOf(Brightness b)
{
    return pick(b, 0xFFB3261E, 0xFFF2B8B5);
}
// Reads one character per byte, so the names passed in must stay within Latin-1; UTF-8 text beyond
// ASCII would come out garbled.
QString str(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

ComponentTheme badgeTheme(Brightness b)
{
    return ComponentTheme().fixed(str("background"), errorOf(b));
}

ComponentTheme cardTheme(Brightness b, std::optional<QRgb> borderColor)
{
    // A given borderColor counts only in the dark theme; the light one ignores it. Without it the
    // dark border gets alpha (255 × 20 + 50) / 100 = 51, that is 0x339EBDF5.
    const QRgb border = isDark(b) ? borderColor.value_or(atPercent(0xFF9EBDF5, 20)) : QLColors::outlineVariantLight();
    return ComponentTheme()
        .fixed(str("color"), pick(b, 0xFFFFFFFF, 0xFF0A0D14))
        .fixed(str("border"), border)
        .value(str("elevation"), 2)
        .value(str("radius"), 12)
        .value(str("clip"), str("antiAlias"));
}

ComponentTheme iconTheme(Brightness b)
{
    return ComponentTheme().fixed(str("color"), primaryOf(b)).value(str("size"), 24);
}

// Error is tried before Disabled, so a disabled field with an error keeps an error-coloured icon,
// although its label and hint in inputDecorationTheme() turn to the disabled colour.
StateValue prefixSuffixIconColor(Brightness b)
{
    return StateValue().when(S::Error, errorOf(b)).when(S::Disabled, disabledText(b)).otherwise(pick(b, 0xFF2D3648, 0xFFF2F3F7));
}

ComponentTheme inputDecorationTheme(Brightness b, double cornerRadius)
{
    // atPercent() replaces the alpha instead of scaling it: whatever alpha the outline colour has,
    // the dark border ends up with (255 × 32 + 50) / 100 = 82.
    const QRgb border = pick(b, 0xFF1D64E8, atPercent(QLColors::outlineVariantDark(), 32));
    const QRgb disabledBorder = pick(b, atPercent(QLColors::outlineLight(), 48), 0xFF0A0D14);
    // Label and hint try Disabled before Error, the border the other way round. The label's hover
    // and focus rule comes after both, so a focused field with an error keeps the error colour on
    // its label.
    return ComponentTheme()
        .color(str("fill"),
               StateValue().when(S::Disabled, pick(b, 0xFFDFE9FC, 0xFF081D42)).otherwise(pick(b, 0xFFFFFFFF, 0xFF0A0D14)))
        // A disabled field with an error still shows the error border, as the field picks its borders.
        .color(str("border"), StateValue().when(S::Error, errorOf(b)).when(S::Disabled, disabledBorder).otherwise(border))
        .color(str("label"), StateValue()
                                 .when(S::Disabled, disabledText(b))
                                 .when(S::Error, errorOf(b))
                                 .whenAny(S::Hovered | S::Focused, primaryOf(b))
                                 .otherwise(pick(b, 0xFF2D3648, 0xFFC0C6D3)))
        .color(
            str("hint"),
            StateValue().when(S::Disabled, disabledText(b)).when(S::Error, errorOf(b)).otherwise(pick(b, 0xFF818CA2, 0xFF9AA3B5)))
        .fixed(str("errorText"), errorOf(b))
        .color(str("prefixSuffixIcon"), prefixSuffixIconColor(b))
        .value(str("filled"), true)
        .value(str("radius"), cornerRadius)
        .value(str("paddingHorizontal"), 20)
        .value(str("paddingVertical"), 5)
        .value(str("labelStyle"), str("bodyLarge"))
        .value(str("hintStyle"), str("bodyLarge"))
        .value(str("errorStyle"), str("labelSmall"));
}

ComponentTheme menuTheme(Brightness b)
{
    ComponentTheme theme;
    theme.fixed(str("background"), pick(b, 0xFFFFFFFF, QLColors::surfaceContainerDark()))
        .fixed(str("shadow"), atPercent(primaryOf(b), 25))
        .value(str("elevation"), isDark(b) ? 10 : 20);
    // The light theme lists a transparent border of width 0 instead of leaving the property out,
    // because a property that is not listed falls back to the component's default border.
    if (isDark(b))
        theme.fixed(str("border"), 0xFF113985, 2);
    else
        theme.fixed(str("border"), 0x00000000, 0);
    return theme;
}

ComponentTheme dropdownMenuTheme(Brightness b)
{
    // With an error the text takes the same grey as the idle hint of inputDecorationTheme(), not
    // the error colour; the error shows elsewhere in the field, such as in its border.
    return ComponentTheme()
        .color(str("text"), StateValue()
                                .when(S::Disabled, disabledText(b))
                                .when(S::Error, pick(b, 0xFF818CA2, 0xFF9AA3B5))
                                .otherwise(pick(b, 0xFF13151C, 0xFFF2F3F7)))
        .value(str("textStyle"), str("bodyLarge"))
        .value(str("fieldRadius"), 30);
}

ComponentTheme chipTheme(Brightness b)
{
    // The dark background has alpha (255 × 12 + 50) / 100 = 31, so what lies behind the chip shows
    // through it, while the light background and both selected ones are opaque.
    return ComponentTheme()
        .fixed(str("background"), pick(b, 0xFFE5E8EF, atPercent(QLColors::onSurfaceVariantLight(), 12)))
        .fixed(str("selectedBackground"), pick(b, 0xFFECF2FD, 0xFF113985))
        .color(str("border"), StateValue().unless(S::Selected | S::Pressed, pick(b, 0xFFC0C6D3, 0xFF9AA3B5)).otherwise(kDefault))
        .value(str("radius"), 8)
        .value(str("labelStyle"), str("labelLarge"))
        .value(str("brightness"), isDark(b) ? str("dark") : str("light"));
}

ComponentTheme dialogTheme(Brightness b)
{
    ComponentTheme theme;
    theme.value(str("radius"), 28).value(str("titleStyle"), str("headlineSmall")).value(str("contentStyle"), str("bodyLarge"));
    // Only the light theme sets an elevation and a shadow, the latter at alpha 64. In the dark
    // theme both properties stay unlisted and the dialog's defaults apply.
    if (!isDark(b))
        theme.value(str("elevation"), 4).fixed(str("shadow"), atPercent(0xFF1D64E8, 25));
    return theme;
}

ComponentTheme segmentedTheme(Brightness b)
{
    // Only selected segments get a background of their own; the others keep the component's
    // default.
    return ComponentTheme()
        .color(str("background"), StateValue().when(S::Selected, pick(b, 0xFFBED3F8, 0xFF0C2B63)).otherwise(kDefault))
        .fixed(str("overlay"), pick(b, 0xFFDFE9FC, 0xFF113985))
        .fixed(str("border"), pick(b, QLColors::outlineLight48(), QLColors::outlineDark44()));
}

ComponentTheme snackBarTheme(Brightness b)
{
    // The text and the close icon share one colour that does not depend on the brightness, so both
    // backgrounds must stay readable under it when either is changed.
    return ComponentTheme()
        .fixed(str("background"), pick(b, 0xFF7EA6F2, 0xFF081D42))
        .fixed(str("content"), QLColors::inverseOnSurface())
        .fixed(str("action"), pick(b, 0xFF1547A6, 0xFF5E90EF))
        .fixed(str("closeIcon"), QLColors::inverseOnSurface())
        .value(str("contentStyle"), str("bodyLarge"))
        .value(str("radius"), 8);
}

ComponentTheme bannerTheme(Brightness b)
{
    // No background is listed, so the default stays. The elevation of 0 is a set value and does
    // override the default.
    return ComponentTheme()
        .fixed(str("content"), pick(b, 0xFF0A0D14, 0xFFE5E8EF))
        .value(str("contentStyle"), str("bodyMedium"))
        .value(str("elevation"), 0);
}

// navigationTheme() starts from this theme, so a change here also reaches the navigation bar and
// the rail.
ComponentTheme navigationDrawerTheme(Brightness b)
{
    return ComponentTheme()
        .fixed(str("background"), pick(b, QLColors::surfaceContainerLight(), QLColors::surfaceContainerDark()))
        .fixed(str("indicator"), pick(b, 0xFFDEDDF2, 0xFF383766))
        .color(str("icon"),
               StateValue().when(S::Selected, pick(b, 0xFF0B0B14, 0xFFDEDDF2)).otherwise(pick(b, 0xFF2D3648, 0xFFC0C6D3)));
}

ComponentTheme navigationTheme(Brightness b, const QString& labelStyle)
{
    ComponentTheme theme = navigationDrawerTheme(b);
    // The label gets a copy of the icon's rules, so both change colour together. at() throws when
    // the entry is missing, so navigationDrawerTheme() has to keep setting "icon".
    theme.color(str("label"), theme.colors.at(str("icon")));
    // An empty name leaves the property unlisted, which keeps the default label style.
    if (!labelStyle.isEmpty())
        theme.value(str("labelStyle"), labelStyle);
    return theme;
}

ComponentTheme fabTheme(Brightness b)
{
    // Background and foreground are the same in both themes; only the splash differs, at alpha
    // 0x1F = 31 of 255, about 12 percent.
    return ComponentTheme()
        .fixed(str("background"), 0xFF1547A6)
        .fixed(str("foreground"), 0xFFFFFFFF)
        .fixed(str("splash"), pick(b, 0x1F0A0D14, 0x1F081D42))
        .value(str("radius"), 36)
        .value(str("extendedPadding"), 16)
        .value(str("extendedTextStyle"), str("labelLarge"));
}

ComponentTheme listTileTheme(Brightness b)
{
    // One colour serves for the normal and the selected tile, so selecting a row does not change
    // its background.
    const QRgb tile = pick(b, QLColors::lightSurface(), QLColors::darkSurface());
    return ComponentTheme()
        .fixed(str("icon"), pick(b, 0xFF818CA2, 0xFF9AA3B5))
        .fixed(str("tile"), tile)
        .fixed(str("selectedTile"), tile);
}

ComponentTheme elevatedButtonTheme(Brightness b)
{
    // The hover and focus layers are this colour at alpha 13 and 38 (5 and 15 percent), thin
    // enough for the button's background to show through. With no matching state the overlay is
    // explicitly transparent instead of the component's default.
    const QRgb layerBase = pick(b, 0xFFFFFFFF, 0xFF081D42);
    return ComponentTheme()
        .color(str("foreground"), StateValue().when(S::Disabled, disabledText(b)).otherwise(0xFFFFFFFF))
        .color(str("background"), StateValue().when(S::Disabled, pick(b, 0x1F0A0D14, 0x1FE5E8EF)).otherwise(primaryOf(b)))
        .color(str("overlay"), StateValue()
                                   .when(S::Hovered, atPercent(layerBase, 5))
                                   .when(S::Focused, atPercent(layerBase, 15))
                                   .when(S::Pressed, pick(b, 0x1F0A0D14, 0x1F081D42))
                                   .otherwise(0x00000000))
        .value(str("elevation"), 0)
        .value(str("minWidth"), 40)
        .value(str("minHeight"), 40)
        .value(str("radius"), 20);
}

ComponentTheme outlinedButtonTheme(Brightness b)
{
    ComponentTheme theme;
    // Disabled is tried before Error, so a disabled button never shows the wider error border of
    // 1.5.
    theme
        .color(str("border"), StateValue()
                                  .when(S::Disabled, pick(b, 0x1F0A0D14, 0x1FE5E8EF))
                                  .when(S::Error, errorOf(b), 1.5)
                                  .otherwise(primaryOf(b)))
        .value(str("minWidth"), 40)
        .value(str("minHeight"), 40)
        .value(str("radius"), 20);
    // The light theme lists no foreground, so there the button keeps its default text colour, in
    // the disabled state as well.
    if (isDark(b))
        theme.color(str("foreground"), StateValue().when(S::Disabled, disabledText(b)).otherwise(0xFFFFFFFF));
    return theme;
}

ComponentTheme textButtonTheme(Brightness b, std::optional<QRgb> foreground)
{
    // A given foreground replaces only the enabled colour; a disabled button shows the disabled
    // text colour regardless.
    return ComponentTheme()
        .color(str("foreground"), StateValue().when(S::Disabled, disabledText(b)).otherwise(foreground.value_or(primaryOf(b))))
        .value(str("minWidth"), 40)
        .value(str("minHeight"), 40)
        .value(str("radius"), 20);
}

ComponentTheme checkboxTheme(Brightness b)
{
    // Selected is tried first for the border, so a ticked box leaves its border to the default
    // even when disabled. The disabled fill has alpha (255 × 38 + 50) / 100 = 97, or 0x61.
    return ComponentTheme()
        .color(str("fill"), StateValue().when(S::Disabled, atPercent(primaryOf(b), 38)).otherwise(kDefault))
        .fixed(str("check"), pick(b, 0xFFFFFFFF, 0xFF0A0D14))
        .color(str("border"), StateValue()
                                  .when(S::Selected, kDefault)
                                  .when(S::Disabled, disabledText(b), 2)
                                  .otherwise(pick(b, 0xFF2D3648, 0xFFC0C6D3), 2))
        .value(str("radius"), 2);
}

ComponentTheme switchTheme(Brightness b)
{
    // The rule for Disabled and Selected together must stay ahead of the rules for either one,
    // which would match the same switch and hide it. The dark disabled colours carry alpha 0x61 =
    // 97, which is what atPercent() gives for 38 percent.
    return ComponentTheme()
        .color(str("thumb"), StateValue()
                                 .when(S::Disabled | S::Selected, pick(b, 0xFFFFFFFF, 0x61081D42))
                                 .when(S::Disabled, pick(b, 0xFFE5E8EF, 0x61C0C6D3))
                                 .when(S::Selected, pick(b, 0xFFFFFFFF, 0xFF081D42))
                                 .otherwise(primaryOf(b)))
        .color(str("track"), StateValue()
                                 .when(S::Disabled | S::Selected, pick(b, 0xFFE5E8EF, 0x61113985))
                                 .when(S::Disabled, pick(b, 0xFFFFFFFF, 0x6168758F))
                                 .when(S::Selected, primaryOf(b))
                                 .otherwise(pick(b, QLColors::outlineLight(), QLColors::surfaceContainerDark())))
        .color(str("trackOutline"), StateValue().when(S::Disabled, kDefault).otherwise(primaryOf(b)));
}

ComponentTheme tabBarTheme(Brightness b)
{
    // The 2 is the width of the indicator line, not a colour setting; the label colours keep the
    // default width of 1.
    return ComponentTheme()
        .fixed(str("indicator"), primaryOf(b), 2)
        .fixed(str("selectedLabel"), pick(b, 0xFF0A0D14, 0xFFE5E8EF))
        .fixed(str("unselectedLabel"), pick(b, 0xFF2D3648, 0xFFC0C6D3))
        .value(str("indicatorSize"), str("tab"))
        .value(str("labelStyle"), str("titleSmall"))
        .value(str("selectedLabelWeight"), 700);
}

ComponentTheme timePickerTheme(Brightness b)
{
    const QRgb primary = primaryOf(b);
    ComponentTheme theme;
    // The input border goes from the narrowest case to the widest: with Error ahead of the
    // combined rule, a focused field with an error would lose its border of width 2. The hint
    // tries Disabled before Error, so a disabled field with an error has a disabled hint inside an
    // error border.
    theme.fixed(str("background"), pick(b, QLColors::lightSurface(), QLColors::darkSurface()))
        .fixed(str("dial"), pick(b, QLColors::lightSurfaceDim(), QLColors::darkSurfaceDim()))
        .fixed(str("hourMinuteBorder"), primary)
        .fixed(str("dayPeriodBorder"), primary)
        .fixed(str("dayPeriodText"), pick(b, 0xFF0A0D14, 0xFFE5E8EF))
        .fixed(str("dayPeriodSelected"), pick(b, 0xFFAEC8F7, 0xFF1956C7))
        // The hint's disabled and idle colours are the light ones in both themes.
        .color(str("inputHint"), StateValue().when(S::Disabled, 0x610A0D14).when(S::Error, errorOf(b)).otherwise(0xFF818CA2))
        // No disabled border is given: a disabled field without an error draws the default one.
        .color(str("inputBorder"), StateValue()
                                       .when(S::Error | S::Focused, errorOf(b), 2)
                                       .when(S::Error, errorOf(b))
                                       .when(S::Disabled, kDefault)
                                       .when(S::Focused, primary, 2)
                                       .otherwise(primary))
        .value(str("radius"), 8)
        .value(str("inputGapPadding"), 4)
        .value(str("inputErrorFontSize"), 0)
        .value(str("inputContentPadding"), 0)
        .value(str("inputHintStyle"), str("displayMedium"));
    // Only the dark theme fixes the colour of the dial hand; in the light one it stays at the
    // default.
    if (isDark(b))
        theme.fixed(str("dialHand"), 0xFF1D64E8);
    return theme;
}

ComponentTheme datePickerTheme(Brightness b)
{
    return ComponentTheme().fixed(str("background"), pick(b, QLColors::lightSurface(), QLColors::darkSurface()));
}

ComponentTheme dividerTheme(Brightness b)
{
    return ComponentTheme().fixed(str("color"), pick(b, 0xFFC0C6D3, 0xFF68758F)).value(str("space"), 16);
}

// Each call builds the whole map anew for one brightness, so a caller that switches between light
// and dark has to call again and replace what it took from the earlier map.
std::map<QString, ComponentTheme> componentThemes(Brightness b)
{
    const QString labelSmall = str("labelSmall");
    // The plain drawer has just a background, the same one navigationDrawerTheme() uses; change
    // the two together if they are to match.
    ComponentTheme drawer =
        ComponentTheme().fixed(str("background"), pick(b, QLColors::surfaceContainerLight(), QLColors::surfaceContainerDark()));
    // Builders with further parameters get only the brightness here, apart from navigationTheme(),
    // so a custom card border or text button colour needs a direct call to the builder. The bar
    // and the rail receive equal themes, while the navigation drawer has no "label" entry. Names
    // must be unique: a repeated one would silently drop one of its two themes.
    return {
        {str("badge"), badgeTheme(b)},
        {str("card"), cardTheme(b)},
        {str("icon"), iconTheme(b)},
        {str("inputDecoration"), inputDecorationTheme(b)},
        {str("menu"), menuTheme(b)},
        {str("dropdownMenu"), dropdownMenuTheme(b)},
        {str("chip"), chipTheme(b)},
        {str("dialog"), dialogTheme(b)},
        {str("segmentedButton"), segmentedTheme(b)},
        {str("snackBar"), snackBarTheme(b)},
        {str("banner"), bannerTheme(b)},
        {str("navigationBar"), navigationTheme(b, labelSmall)},
        {str("navigationDrawer"), navigationDrawerTheme(b)},
        {str("navigationRail"), navigationTheme(b, labelSmall)},
        {str("floatingActionButton"), fabTheme(b)},
        {str("listTile"), listTileTheme(b)},
        {str("elevatedButton"), elevatedButtonTheme(b)},
        {str("outlinedButton"), outlinedButtonTheme(b)},
        {str("textButton"), textButtonTheme(b)},
        {str("checkbox"), checkboxTheme(b)},
        {str("switch"), switchTheme(b)},
        {str("tabBar"), tabBarTheme(b)},
        {str("timePicker"), timePickerTheme(b)},
        {str("datePicker"), datePickerTheme(b)},
        {str("divider"), dividerTheme(b)},
        {str("drawer"), drawer},
    };
}

} // namespace ql::ui
