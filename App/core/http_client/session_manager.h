#pragma once

#include "core/http_client/api_session.h"
#include "core/http_client/country_model.h"
#include "core/http_client/session_records.h"
#include "core/http_client/session_services.h"
#include "kernel/providers/change_notifier.h"
#include "kernel/providers/ref.h"
#include "ql_local_storage/account_box_model.h"
#include "ql_rest_api/models/database/ql_account.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/ql_environment.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {
class Clock;
class KeyValueStorage;
class QLLocalStorage;
} // namespace ql

namespace ql::session {

/// The member's session: signed-in accounts and the current account, the server environment, the
/// region chosen before sign-in, the organisation settings and the stored preferences and safety
/// settings, all kept in the general key-value box. Created once by the session start-up (which then
/// awaits `initInfo`) and kept for the run. Listeners hear of account, organisation-settings, sign-out
/// and safety changes; environment, region, client id, theme, verbose-logging, onboarding and
/// organisation-name writes do not notify.
class SessionManager : public ChangeNotifier, public ApiSession {
public:
    static inline const QString kTag = QStringLiteral("SessionManager");

    /// `ref` reads the account store, API configuration, secure store, chat, push, managed values,
    /// flavour, country list and clock.
    SessionManager(Ref ref, std::shared_ptr<KeyValueStorage> keyValueStorage, QLLocalStorage& localStorage);
    ~SessionManager() override;

    KeyValueStorage& keyValueStorage() const { return *m_keyValueStorage; }
    const std::shared_ptr<KeyValueStorage>& keyValueStorageHandle() const { return m_keyValueStorage; }

    /// The start-up restore: waits for the secure store, initialises secure messaging, stores the
    /// default environment, moves the older generation's accounts once and restores environment,
    /// region and accounts.
    QCoro::Task<void> initInfo();

    // Environment and region.
    /// The stored environment text ("Environment.prod"); read again from storage while it is empty.
    QString getEnv() override;
    /// Stores the text and points the API configuration and the account store at its environment.
    QCoro::Task<void> setEnv(QString environment);
    rest::QLRegion deviceRegion() const override { return m_deviceRegion; }
    QCoro::Task<void> setDeviceRegion(rest::QLRegion region);

    // Accounts.
    const QList<rest::QLAccount>& accounts() const { return m_accounts; }
    const std::optional<rest::QLAccount>& currentAccount() const override { return m_currentAccount; }
    QCoro::Task<void> setActiveAccount(rest::QLAccount account);
    /// Takes the account store's newer copy of a signed-in account (its device id once the device is
    /// registered): the current account and the list entry with the same id become `account`, and
    /// listeners hear it. An account the session does not hold is ignored.
    void refreshAccount(const rest::QLAccount& account);
    /// After a sign-in that failed once the account store had taken its authorization back: the accounts
    /// and the current account as the account store holds them now (as a restart would restore them) and,
    /// when `settingsBefore` is given, the organisation settings as they were before that sign-in (none
    /// deletes them). Listeners hear it.
    QCoro::Task<void> restoreAfterFailedSignIn(std::optional<std::optional<rest::QLOrganizationSettingsDto>> settingsBefore);
    QCoro::Task<void> setClientId(QString clientId);
    QString getClientId();
    /// The first account with that id, else the current account (which must exist).
    rest::QLAccount getAccountById(const QString& individualAccountId) const;
    QCoro::Task<void> signout(rest::QLAccount account);
    QCoro::Task<void> clearKeyValueStorageWhenLogout();
    /// Whether the account store's current account holds an authorization.
    bool isLoggedIn() const;
    /// The access token of the account store's current account.
    std::optional<QString> getToken() const override;

    // Organisation.
    QCoro::Task<void> setOrgSettings(rest::QLOrganizationSettingsDto settings);
    /// The settings held, else those stored (parsed anew on every call), else none.
    std::optional<rest::QLOrganizationSettingsDto> getOrgSettings() const override;
    QCoro::Task<void> addSimpleOrgInfo(QString organizationId, OrganizationInformation information);
    /// The stored entry for exactly that id text; a missing or unreadable one is logged and gives none.
    std::optional<OrganizationInformation> getOrgInfoByOrgId(const QString& organizationId) const;

    // Preferences.
    std::optional<ThemeMode> getTheme();
    QCoro::Task<void> setTheme(ThemeMode mode);
    /// The session's theme keeping (`sessionThemeProvider`'s, over this session's key-value box).
    SessionTheme& themeKeeping() { return *m_theme; }
    bool getVerboseLoggingEnabled() const;
    QCoro::Task<void> setVerboseLoggingEnabled(bool enabled);
    bool getPreferRichTextVersion() const;
    QCoro::Task<void> setPreferRichTextVersion(bool value);
    AdvancedSettings getAdvancedSettings() const;
    QCoro::Task<void> setAdvancedSettings(AdvancedSettings settings);

    // Safety.
    /// Fills the managed fallbacks of the safety phone country, emergency country and phone number.
    QCoro::Task<void> setMdmSafetySettings();
    QString getSafetyPhoneNumber() const;
    QCoro::Task<void> setSafetyPhoneNumber(std::optional<QString> number);
    std::optional<CountryModel> getSafetyPhoneCountry() const;
    QCoro::Task<void> setSafetyPhoneCountry(std::optional<CountryModel> country);
    std::optional<CountryModel> getEmergencyCountry() const;
    QCoro::Task<void> setEmergencyCountry(std::optional<CountryModel> country);
    QString getDuressCode() const;
    QCoro::Task<void> setDuressCode(std::optional<QString> code);
    QCoro::Task<void> clearDuressCode();
    QCoro::Task<void> setAutoCheckInEnabled(std::optional<bool> enabled);
    bool getSosMapRepositioningEnabled() const;
    QCoro::Task<void> setSosMapRepositioningEnabled(bool enabled);
    bool hasCompletedSafetyFeatureOnboarding() const;
    QCoro::Task<void> setSafetyFeatureOnboardingComplete();

    /// The environment a text names: "QLEnvironment.<name>" without its first two characters equals
    /// it; qa1 for any other text.
    static rest::QLEnvironment environmentByText(const QString& text);
    /// The region whose "QLRegion.<name>" equals the text; none for any other text.
    static std::optional<rest::QLRegion> regionByText(const QString& text);

private:
    QCoro::Task<bool> moveLegacyAccounts(QList<AccountBoxModel> records, rest::QLEnvironment environment);
    QCoro::Task<std::optional<CountryModel>> managedCountry(QString code);
    std::optional<CountryModel> storedCountry(const QString& key) const;
    QCoro::Task<void> putCountry(QString key, std::optional<CountryModel> country);

    Ref m_ref;
    std::shared_ptr<KeyValueStorage> m_keyValueStorage;
    QLLocalStorage& m_localStorage;
    std::optional<CountryModel> m_managedPhoneCountry;
    std::optional<CountryModel> m_managedEmergencyCountry;
    std::optional<QString> m_managedPhoneNumber;
    std::shared_ptr<SessionTheme> m_theme;
    QString m_environment;
    rest::QLRegion m_deviceRegion = rest::QLRegion::us;
    QString m_clientId;
    std::optional<rest::QLOrganizationSettingsDto> m_orgSettings;
    QList<rest::QLAccount> m_accounts;
    std::optional<rest::QLAccount> m_currentAccount;
};

} // namespace ql::session
