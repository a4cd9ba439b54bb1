/*
 * Registers the QML types the inbox screens import and installs one localization and one theme as
 * the process-wide instances. Creating an InboxScreens does all of it: the members are built
 * first, each from those above it, then the constructor body registers the modules and publishes
 * the two instances. It must outlive any QML that uses them.
 */
#pragma once

// What the inbox screens need in a benchmark's window: their QML modules, the texts in en-US and the light
// theme, made current for the process while the object lives.

#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QStringList>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_AlertComponents();
void qml_register_types_Quillorane_DesktopPages();
void qml_register_types_Quillorane_AlertForms();

struct InboxScreens {
    InboxScreens()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_AlertComponents();
        qml_register_types_Quillorane_AlertForms();
        qml_register_types_Quillorane_DesktopPages();
        ql::Localization::setInstance(&localization);
        ql::ui::ThemeProvider::setInstance(&theme);
    }
    // The process-wide instances point at this object's own members, so it is not copied.
    InboxScreens(const InboxScreens&) = delete;
    InboxScreens& operator=(const InboxScreens&) = delete;

    // Declaration order is construction order: language takes languageStore, localization takes
    // language, and theme takes the three members before it.
    ql::MemoryLanguageStore languageStore;
    ql::Language language {languageStore};
    ql::Localization localization {language, QStringList {QStringLiteral("en-US")}};
    ql::ui::MemoryThemeStore themeStore;
    ql::ui::ThemeModeStorage themeStorage {themeStore};
    ql::ui::ThemeModeProvider modes {themeStorage};
    ql::platform::FakeColorSchemeSource colorScheme {false};
    ql::ui::ThemeProvider theme {themeStorage, modes, colorScheme};
};
