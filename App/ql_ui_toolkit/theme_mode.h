#pragma once

#include <QString>

#include <optional>

namespace ql::ui {

/// The member's theme choice. "No mode" (std::nullopt) stands for one never stored and acts as system.
enum class ThemeMode { System, Light, Dark };

/// "ThemeMode.system", "ThemeMode.light" or "ThemeMode.dark": the stored form.
QString themeModeText(ThemeMode mode);
/// The mode whose stored form is `text`; nothing for any other text.
std::optional<ThemeMode> parseThemeMode(const QString& text);
/// "system", "light" or "dark" (QML's form); parse accepts the same.
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString& name);

} // namespace ql::ui
