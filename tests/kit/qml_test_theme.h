#pragma once

// Header only: the tests that include it link ql_localization, ql_ui_toolkit and ql_color_scheme.

#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QStringList>

namespace ql::test {

/// The QML singletons' C++ sides for a screen test: English texts (`Localization`) and the theme
/// (`QLTheme`) following a fake system colour scheme, installed as the app installs them. Create it
/// before the first engine; it must outlive every engine of the test.
struct QmlTestTheme {
    explicit QmlTestTheme(bool systemDark = false)
        : language(languageStore)
        , localization(language, QStringList {QStringLiteral("en-US")})
        , themeStorage(themeStore)
        , modes(themeStorage)
        , colorScheme(systemDark)
        , theme(themeStorage, modes, colorScheme)
    {
        Localization::setInstance(&localization);
        ui::ThemeProvider::setInstance(&theme);
    }

    MemoryLanguageStore languageStore;
    Language language;
    Localization localization;
    ui::MemoryThemeStore themeStore;
    ui::ThemeModeStorage themeStorage;
    ui::ThemeModeProvider modes;
    platform::FakeColorSchemeSource colorScheme;
    ui::ThemeProvider theme;
};

} // namespace ql::test
