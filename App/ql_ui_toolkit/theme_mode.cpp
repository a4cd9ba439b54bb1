/*
 * Converts a theme mode to and from its short name and its prefixed stored text. The names are
 * spelled only in themeModeName, so changing one there also changes which stored texts can be read
 * back.
 */
#include "ql_ui_toolkit/theme_mode.h"

namespace ql::ui {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString& name)
{
    // A new mode must be added to this list too, or its name would not be recognised.
    for (ThemeMode mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
        if (themeModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

QString themeModeText(ThemeMode mode)
{
    return QStringLiteral("ThemeMode.") + themeModeName(mode);
}

std::optional<ThemeMode> parseThemeMode(const QString& text)
{
    const QString prefix = QStringLiteral("ThemeMode.");
    // The match is case-sensitive and needs the prefix: "dark" alone gives nothing.
    if (!text.startsWith(prefix))
        return std::nullopt;
    return themeModeFromName(text.mid(prefix.size()));
}

} // namespace ql::ui
