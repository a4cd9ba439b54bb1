#include "ql_ui_toolkit/ql_theme_data.h"

#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/component_themes.h"
#include "ql_ui_toolkit/ql_colors.h"

namespace ql::ui {

namespace {

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

// Material 3 puts the surface tint over the surface at 6.5 % for elevation 2.
constexpr double kElevation2TintOpacity = 0.065;

ThemeData build(Brightness b)
{
    const bool dark = b == Brightness::Dark;
    ThemeData t;
    // Step 1 and 2: the scheme and the base theme's own values.
    t.colorScheme = dark ? QLColorScheme::dark() : QLColorScheme::light();
    t.textTheme = dark ? darkTextTheme() : lightTextTheme();
    t.fontFamily = latin1("Inter");
    t.visualDensity = latin1("comfortable");
    t.primaryColor = t.colorScheme.primary;
    t.scaffoldBackground = dark ? 0xFF0A0D14 : 0xFFFFFFFF;
    t.canvasColor = t.scaffoldBackground;
    t.dialogBackground = dark ? QLColors::darkSurface() : QLColors::lightSurface();
    t.appBarBackground = t.dialogBackground;

    ComponentTheme baseAppBar;
    baseAppBar.fixed(latin1("background"), t.appBarBackground)
        .fixed(latin1("foreground"), dark ? 0xFFFFFFFF : 0xFF000000)
        .fixed(latin1("icon"), dark ? 0xFFFFFFFF : 0xDD000000)
        .value(latin1("iconSize"), 24)
        .value(latin1("elevation"), 3)
        .value(latin1("titleStyle"), latin1("titleLarge"));
    ComponentTheme popupMenu;
    popupMenu.fixed(latin1("background"), dark ? QLColors::surfaceContainerDark() : 0xFFFFFFFF)
        .value(latin1("position"), latin1("over"))
        .value(latin1("elevation"), 3);

    // Step 3: the component themes of this brightness.
    t.components = componentThemes(b);
    t.components[latin1("appBar")] = appBarTheme(baseAppBar);
    t.components[latin1("popupMenu")] = popupMenu;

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

ThemeData QLThemeData::light()
{
    return build(Brightness::Light);
}
ThemeData QLThemeData::dark()
{
    return build(Brightness::Dark);
}

ComponentTheme appBarTheme(const ComponentTheme& base)
{
    ComponentTheme theme = base;
    theme.value(latin1("elevation"), 0).value(latin1("scrolledUnderElevation"), 0).value(latin1("centerTitle"), true);
    return theme;
}

ThemeData overrideTheme(ThemeData theme, bool desktop)
{
    if (!desktop)
        return theme;
    ComponentTheme& appBar = theme.components[latin1("appBar")];
    if (appBar.values.contains(latin1("iconSize")))
        appBar.value(latin1("iconSize"), 18);
    theme.components[latin1("popupMenu")].value(latin1("position"), latin1("under"));

    ComponentTheme& card = theme.components[latin1("card")];
    const QRgb tint = withOpacity(theme.colorScheme.surfaceTint, kElevation2TintOpacity);
    card.fixed(latin1("color"), blend(tint, theme.colorScheme.surface, qAlpha(tint)));
    card.colors.erase(latin1("border"));
    card.value(latin1("elevation"), 0).value(latin1("radius"), 12);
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
