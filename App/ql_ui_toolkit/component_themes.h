#pragma once

#include "ql_ui_toolkit/component_theme.h"
#include "ql_ui_toolkit/ql_color_scheme.h"

#include <QString>

#include <map>
#include <optional>

namespace ql::ui {

// The component themes that the theme assembly puts in place of the base theme's own, one builder per
// component and brightness. They have no side effects and cannot fail.

ComponentTheme badgeTheme(Brightness b);
/// The card; `borderColor` is the dark card's border line (the dark theme passes 0x339EBDF5).
ComponentTheme cardTheme(Brightness b, std::optional<QRgb> borderColor = std::nullopt);
ComponentTheme iconTheme(Brightness b);
ComponentTheme inputDecorationTheme(Brightness b, double cornerRadius = 30);
StateValue prefixSuffixIconColor(Brightness b);
ComponentTheme menuTheme(Brightness b);
ComponentTheme dropdownMenuTheme(Brightness b);
ComponentTheme chipTheme(Brightness b);
ComponentTheme dialogTheme(Brightness b);
ComponentTheme segmentedTheme(Brightness b);
ComponentTheme snackBarTheme(Brightness b);
ComponentTheme bannerTheme(Brightness b);
/// Navigation bar and rail: the drawer's colours, labels in the icon's colour and `labelStyle` when given.
ComponentTheme navigationTheme(Brightness b, const QString& labelStyle = {});
/// Navigation drawer: background, indicator and icon colours; its labels keep their default.
ComponentTheme navigationDrawerTheme(Brightness b);
ComponentTheme fabTheme(Brightness b);
ComponentTheme listTileTheme(Brightness b);
ComponentTheme elevatedButtonTheme(Brightness b);
ComponentTheme outlinedButtonTheme(Brightness b);
/// The text button; `foreground` is used in every state but disabled (the primary colour when absent).
ComponentTheme textButtonTheme(Brightness b, std::optional<QRgb> foreground = std::nullopt);
ComponentTheme checkboxTheme(Brightness b);
ComponentTheme switchTheme(Brightness b);
ComponentTheme tabBarTheme(Brightness b);
ComponentTheme timePickerTheme(Brightness b);
ComponentTheme datePickerTheme(Brightness b);
ComponentTheme dividerTheme(Brightness b);

inline ComponentTheme lightTextButtonTheme(std::optional<QRgb> foreground = std::nullopt)
{
    return textButtonTheme(Brightness::Light, foreground);
}
inline ComponentTheme darkTextButtonTheme(std::optional<QRgb> foreground = std::nullopt)
{
    return textButtonTheme(Brightness::Dark, foreground);
}
inline ComponentTheme lightCardTheme()
{
    return cardTheme(Brightness::Light);
}
inline ComponentTheme darkCardTheme(QRgb borderColor)
{
    return cardTheme(Brightness::Dark, borderColor);
}
inline ComponentTheme lightInputDecorationTheme(double cornerRadius = 30)
{
    return inputDecorationTheme(Brightness::Light, cornerRadius);
}
inline ComponentTheme darkInputDecorationTheme(double cornerRadius = 30)
{
    return inputDecorationTheme(Brightness::Dark, cornerRadius);
}

/// Every component theme of one brightness by name ("elevatedButton", "inputDecoration", …).
std::map<QString, ComponentTheme> componentThemes(Brightness b);

} // namespace ql::ui
