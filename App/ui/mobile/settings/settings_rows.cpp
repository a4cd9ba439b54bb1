/*
 * Turns plain values into what the settings pages show: the row list, the choice to show the
 * safety row, and the theme, language and version texts. The functions keep no state between
 * calls, so a caller has to ask again when its inputs change. showsSafetySettings() supplies one
 * of the two conditions that settingsRows() takes.
 */
#include "ui/mobile/settings/settings_rows.h"

#include "ql_localization/language_util.h"
#include "ql_localization/locale_id.h"

using namespace Qt::StringLiterals;

namespace ql::settings {

// The order of the appends is the order on screen. With both conditions false the list has six
// rows, with both true eight, location second and safety sixth or seventh depending on location.
QList<SettingsRow> settingsRows(const SettingsConditions& conditions)
{
    QList<SettingsRow> rows;
    rows.append({u"account"_s, u"accounts"_s, u"/account"_s, u"account.svg"_s, u"settingsAccount"_s});
    if (conditions.backgroundLocationOffered)
        rows.append({u"location"_s, u"locationSettingsTitle"_s, u"/location"_s, u"location.svg"_s, u"settingsLocation"_s});
    rows.append({u"language"_s, u"language"_s, u"/language"_s, u"language.svg"_s, u"settingsLanguage"_s});
    rows.append({u"theme"_s, u"theme"_s, u"/theme"_s, u"light_mode.svg"_s, u"settingsTheme"_s});
    rows.append(
        {u"notifications"_s, u"notificationsTitle"_s, u"/notification"_s, u"notifications.svg"_s, u"settingsNotifications"_s});
    if (conditions.safetySettingsShown)
        rows.append({u"safety"_s, u"safetySettings"_s, u"/safetySetting"_s, u"safety.svg"_s, u"safety-setting"_s});
    rows.append({u"about"_s, u"aboutTitle"_s, u"/about"_s, u"info.svg"_s, u"settingsAbout"_s});
    rows.append({u"support"_s, u"support"_s, u"/support"_s, u"support.svg"_s, u"settingsSupport"_s});
    return rows;
}

bool showsSafetySettings(const std::optional<rest::QLOrganizationSettingsDto>& settings, const AsyncValue<bool>& duressCode,
                         const AsyncValue<bool>& currentCountry)
{
    // The tests run from the outside in, so each level is known to be held before the next is
    // read. The organisation's switch comes first: with it off, the two offers are not looked at.
    if (!settings || !settings->organizationSafetySetting || !settings->organizationSafetySetting->enableSafetyFeature)
        return false;
    // A null pointer (no value held) and a held false both count as no. With no duress-code value
    // and a country offer of true, the result is still true.
    const auto holdsTrue = [](const AsyncValue<bool>& value) {
        const bool* held = value.valueOrNull();
        return held && *held;
    };
    return holdsTrue(duressCode) || holdsTrue(currentCountry);
}

QString themeTextKey(std::optional<ui::ThemeMode> mode)
{
    // An empty optional equals neither mode, so it needs no test of its own and ends at
    // systemDefault.
    if (mode == ui::ThemeMode::Dark)
        return u"themeDark"_s;
    if (mode == ui::ThemeMode::Light)
        return u"themeLight"_s;
    return u"systemDefault"_s;
}

QString nativeLanguageOfLocale(const QString& localeName)
{
    // Normalising comes before the lookup so that an older code such as "iw" is found under its
    // current form. Only the language part is passed on, so the region has no effect.
    const LocaleId locale = LocaleId::parse(localeName).normalized();
    return LanguageUtil::languageCodeToNativeLanguage(locale.language).value_or(QString());
}

QString versionText(const PackageInfo& info)
{
    return info.buildNumber.isEmpty() ? info.version : info.version + u'+' + info.buildNumber;
}

} // namespace ql::settings
