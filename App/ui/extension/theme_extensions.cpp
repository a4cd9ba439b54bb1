/*
 * Derives the group label style from the theme's text styles and colours.
 */
#include "ui/extension/theme_extensions.h"

#include "ql_ui_toolkit/ql_theme_data.h"

namespace ql {

std::optional<ui::TextStyle> tileGroupLabelStyle(const ui::ThemeData& theme)
{
    const auto found = theme.textTheme.styles.find(QStringLiteral("labelLarge"));
    if (found == theme.textTheme.styles.end())
        return std::nullopt;
    // A copy, so setting the colour leaves the theme's own style unchanged.
    ui::TextStyle style = found->second;
    style.color = theme.colorScheme.primary;
    return style;
}

} // namespace ql
