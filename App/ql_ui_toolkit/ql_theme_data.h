#pragma once

#include "ql_ui_toolkit/component_theme.h"
#include "ql_ui_toolkit/ql_color_scheme.h"
#include "ql_ui_toolkit/text_theme.h"

#include <QString>

#include <map>

namespace ql::ui {

/// One complete application theme: colour scheme, type scale, theme-wide colours and the component
/// themes by name. Built by QLThemeData::light() / dark(); the desktop adjustments come from
/// overrideTheme().
struct ThemeData {
    QLColorScheme colorScheme;
    TextTheme textTheme;
    QString fontFamily;
    QString visualDensity;
    QRgb primaryColor = 0;
    QRgb scaffoldBackground = 0;
    QRgb dialogBackground = 0;
    QRgb appBarBackground = 0;
    QRgb disabledColor = 0;
    QRgb dividerColor = 0;
    QRgb shadowColor = 0;
    QRgb indicatorColor = 0;
    QRgb drawerBackground = 0;
    QRgb canvasColor = 0;
    std::map<QString, ComponentTheme> components;

    bool isDark() const { return colorScheme.brightness == Brightness::Dark; }
    /// The named component theme; an empty one for a name the theme does not set.
    const ComponentTheme& component(const QString& name) const;
};

/// The two theme builders.
struct QLThemeData {
    static ThemeData light();
    static ThemeData dark();
};

/// The app bar theme of a base theme: flat (elevation 0, also when scrolled under), centred titles.
ComponentTheme appBarTheme(const ComponentTheme& base);

/// The theme with the desktop adjustments (app bar icons 18, popup menus under their button, flat
/// tinted cards) when `desktop`, else unchanged.
ThemeData overrideTheme(ThemeData theme, bool desktop);

/// App-wide themes, built at first read.
const ThemeData& lightTheme();
const ThemeData& darkTheme();

} // namespace ql::ui
