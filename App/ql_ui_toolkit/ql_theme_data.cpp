#include "ql_ui_toolkit/ql_theme_data.h"

#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/component_themes.h"
#include "ql_ui_toolkit/ql_colors.h"

namespace ql::ui {

namespace {

QString str(const char* text) { return QString::fromLatin1(text); }

// Material 3 puts the surface tint over the surface at 6.5 % for elevation 2.
constexpr double kElevation2TintOpacity = 0.065;

ThemeData build(Brightness b)
{
    const bool dark = b == Brightness::Dark;
    ThemeData t;
    // Step 1 and 2: the scheme and the base theme's own values.
    t.colorScheme = dark ? QLColorScheme::dark() : QLColorScheme::light();
    t.textTheme = dark ? darkTextTheme() : lightTextTheme();
    t.fontFamily = str("Inter");
    t.visualDensity = str("comfortable");
    t.primaryColor = t.colorScheme.primary;
    t.scaffoldBackground = dark ? 0xFF0A0D14 : 0xFFFFFFFF;
    t.canvasColor = t.scaffoldBackground;
    t.dialogBackground = dark ? QLColors::darkSurface() : QLColors::lightSurface();
    t.appBarBackground = t.dialogBackground;

    ComponentTheme baseAppBar;
    baseAppBar.fixed(str("background"), t.appBarBackground)
        .fixed(str("foreground"), dark ? 0xFFFFFFFF : 0xFF000000)
        .fixed(str("icon"), dark ? 0xFFFFFFFF : 0xDD000000)
        .value(str("iconSize"), 24)
        .value(str("elevation"), 3)
        .value(str("titleStyle"), str("titleLarge"));
    ComponentTheme popupMenu;
    popupMenu.fixed(str("background"), dark ? QLColors::surfaceContainerDark() : 0xFFFFFFFF)
        .value(str("position"), str("over"))
        .value(str("elevation"), 3);

    // Step 3: the component themes of this brightness.
    t.components = componentThemes(b);
    t.components[str("appBar")] = appBarTheme(baseAppBar);
    t.components[str("popupMenu")] = popupMenu;

    // Step 4: theme-wide values.
    t.disabledColor = atPercent(t.colorScheme.onSurface, 38);
    t.dividerColor = dark ? 0xFF68758F : 0xFFC0C6D3;
    t.shadowColor = withAlpha(t.colorScheme.onSurface, 12);
    t.indicatorColor = withAlpha(t.colorScheme.onSurface, 38);
    t.drawerBackground = dark ? QLColors::surfaceContainerDark() : QLColors::surfaceContainerLight();
    return t;
}

} // namespace

const ComponentTheme& ThemeData::component(const QString& name) const
{
    static const ComponentTheme empty;
    const auto found = components.find(name);
    return found == components.end() ? empty : found->second;
}

ThemeData QLThemeData::light() { return build(Brightness::Light); }
ThemeData QLThemeData::dark() { return build(Brightness::Dark); }

ComponentTheme appBarTheme(const ComponentTheme& base)
{
    ComponentTheme theme = base;
    theme.value(str("elevation"), 0).value(str("scrolledUnderElevation"), 0).value(str("centerTitle"), true);
    return theme;
}

ThemeData overrideTheme(ThemeData theme, bool desktop)
{
    if (!desktop)
        return theme;
    ComponentTheme& appBar = theme.components[str("appBar")];
    if (appBar.values.contains(str("iconSize")))
        appBar.value(str("iconSize"), 18);
    theme.components[str("popupMenu")].value(str("position"), str("under"));

    ComponentTheme& card = theme.components[str("card")];
    const QRgb tint = withOpacity(theme.colorScheme.surfaceTint, kElevation2TintOpacity);
    card.fixed(str("color"), blend(tint, theme.colorScheme.surface, qAlpha(tint)));
    card.colors.erase(str("border"));
    card.value(str("elevation"), 0).value(str("radius"), 12);
    return theme;
}

const ThemeData& lightTheme()
{
    static const ThemeData theme = QLThemeData::light();
    return theme;
}

const ThemeData& darkTheme()
{
    static const ThemeData theme = QLThemeData::dark();
    return theme;
}

} // namespace ql::ui
