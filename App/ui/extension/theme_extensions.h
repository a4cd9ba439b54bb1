#pragma once

#include "ql_ui_toolkit/text_theme.h"

#include <optional>

namespace ql::ui {
struct ThemeData;
}

namespace ql {

/// The style of group labels in lists: the theme's large label style in the colour scheme's primary
/// colour; none when the theme has no large label style.
std::optional<ui::TextStyle> tileGroupLabelStyle(const ui::ThemeData& theme);

} // namespace ql
