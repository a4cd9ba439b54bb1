#pragma once

// The rules of the settings list and its pages: which rows the list shows, the theme and language
// texts, and the about page's version text.

#include "core/providers/app_providers.h"
#include "kernel/providers/async_value.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_ui_toolkit/theme_mode.h"

#include <QList>
#include <QString>

#include <optional>

namespace ql::settings {

/// One row of the settings list: what a tap opens, its title's text key and its icon.
struct SettingsRow {
    QString key;      // "account", "location", "language", "theme", "notifications", "safety", "about", "support"
    QString titleKey; // an `L10n` key
    QString route;
    QString icon; // a file of the settings module's assets
    QString objectName;

    friend bool operator==(const SettingsRow&, const SettingsRow&) = default;
};

/// What decides the two rows that come and go.
struct SettingsConditions {
    bool backgroundLocationOffered = false;
    bool safetySettingsShown = false;
};

/// The rows in their order: account, location (when offered), language, theme, notifications, safety
/// settings (when shown), about, support.
QList<SettingsRow> settingsRows(const SettingsConditions& conditions);

/// The safety sub-tree has enableSafetyFeature, and the duress-code or emergency-country offer holds
/// true; an offer still loading or failed counts as false.
bool showsSafetySettings(const std::optional<rest::QLOrganizationSettingsDto>& settings, const AsyncValue<bool>& duressCode,
                         const AsyncValue<bool>& currentCountry);

/// The `L10n` key of a theme mode's text: themeDark, themeLight, else systemDefault.
QString themeTextKey(std::optional<ui::ThemeMode> mode);

/// The native name of a locale's language alone ("en_GB" gives "English", "iw" gives the Hebrew name);
/// empty for a language that is not supported.
QString nativeLanguageOfLocale(const QString& localeName);

/// The version, then "+" and the build number when there is one ("1.2.3+45", "1.2.3").
QString versionText(const PackageInfo& info);

} // namespace ql::settings
