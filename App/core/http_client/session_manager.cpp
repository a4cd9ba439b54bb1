/*
 * Holds the member's session: accounts, environment, organisation and preferences. The interceptor
 * cache owns the authorizations; m_currentAccount and m_accounts are copies of its accounts, so
 * sign-in state and token are asked of the cache while account data comes from the copies.
 * initInfo fills the copies at start-up, after moving legacy records into the cache where needed,
 * and signout takes them apart again. Preferences live in the key-value storage, and for the
 * safety values a managed setting steps in when the member has stored none. Listeners are told
 * after changes they have to follow.
 */
#include "core/http_client/session_manager.h"

#include "core/app_flavor.h"
#include "core/device_management/device_management_providers.h"
#include "core/environment.h"
#include "core/http_client/session_providers.h"
#include "core/http_client/session_services.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "platform/connectivity/connectivity.h"
#include "platform/secure_store/secure_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_local_storage/ql_local_storage.h"
#include "ql_logging/log.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "ql_rest_api/ql_interceptor_cache.h"

using namespace Qt::StringLiterals;

namespace ql::session {

using rest::QLAccount;
using rest::QLEnvironment;
using rest::QLRegion;

namespace {

namespace key {
// These names are the stored format: a changed one no longer finds the value saved under the old
// one. The names that must go at sign-out are spelled again in kSignOutKeys, so the two places
// have to agree.
const QString env = u"env"_s;
const QString region = u"region"_s;
const QString activeId = u"ACTIVE_ID"_s;
const QString clientId = u"CLIENT_ID"_s;
const QString orgSettings = u"org_settings"_s;
const QString simpleOrgInfoMap = u"simple_org_info_map"_s;
const QString verboseLogging = u"verbose_logging_enabled"_s;
const QString preferRichText = u"preferRichTextVersion"_s;
const QString advancedSettings = u"advanced_settings"_s;
const QString duressCode = u"duressCode"_s;
const QString safetyPhoneNumber = u"safety_phone_number"_s;
const QString safetyPhoneCountry = u"safety_phone_country"_s;
const QString safetyEmergencyCountry = u"safety_emergency_country"_s;
const QString autoCheckIn = u"safety_auto_checkin_enabled"_s;
const QString sosMapRepositioning = u"sosMapRepositioningEnabled"_s;
const QString completedSafetyOnboarding = u"completedSafetyOnboarding"_s;
} // namespace key

// Stored in place of a duress code the member removed. An empty text would not do, since
// getDuressCode then falls back to the managed code.
const QString kCleared = u"CLEARED"_s;
const QString kDeviceToken = u"deviceToken"_s;
const QString kPushConfiguration = u"pushConfiguration"_s;

/// Deleted at sign-out, one after the other, in this order.
const QStringList kSignOutKeys = {u"safety_phone_number"_s,
                                  u"duressCode"_s,
                                  u"safety_auto_checkin_enabled"_s,
                                  u"showedEscortlineExplanation"_s,
                                  u"completedSafetyOnboarding"_s,
                                  u"org_settings"_s,
                                  u"safety_phone_country"_s,
                                  u"safety_emergency_country"_s,
                                  u"escortlineInfo"_s,
                                  u"escortlineInfoRemainingAttempts"_s,
                                  u"privateIncidentZoneEnabled"_s,
                                  u"token_expiry"_s,
                                  u"advanced_settings"_s};

// Accepts a text only when all of it is a number that fits 64 bits: "120" gives 120, while "12a",
// an empty text and a number too large give none.
std::optional<qint64> decimalInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

/// The secure-store entries a full sign-out keeps: the box keys and the database password. (Not built
/// inside a coroutine: GCC 12 loses an initializer list's array there.)
const QStringList& keptAtSignOut()
{
    static const QStringList kept = {QLLocalStorage::boxKeyEntry(), QLLocalStorage::legacyBoxKeyEntry(),
                                     rest::QlDatabaseIoImp::passwordKey()};
    return kept;
}

// Takes both arguments by value because signout starts it without waiting: the coroutine needs its
// own hold on the store and the entry name after the loop has moved on.
QCoro::Task<void> removeQuietly(std::shared_ptr<SecureStore> store, QString entry)
{
    try {
        co_await store->remove(entry);
    } catch (...) {
        // A failing deletion at sign-out is not reported.
    }
}

} // namespace

// The theme is built from the members m_ref and m_keyValueStorage, since the parameters are moved
// from by then; both members must therefore be declared before m_theme in the class. The local
// storage is kept as a reference and has to outlive the manager.
SessionManager::SessionManager(Ref ref, std::shared_ptr<KeyValueStorage> keyValueStorage, QLLocalStorage& localStorage)
    : m_ref(std::move(ref))
    , m_keyValueStorage(std::move(keyValueStorage))
    , m_localStorage(localStorage)
    , m_theme(m_ref.read(sessionThemeProvider)(*m_keyValueStorage))
{
}

SessionManager::~SessionManager() = default;

QLEnvironment SessionManager::environmentByText(const QString& text)
{
    // The enum's text has two more characters in front than the stored one, so "Environment.prod"
    // is compared with the enum text from its third character on. An empty or unknown text ends as
    // qa1.
    for (auto value : {QLEnvironment::dev3, QLEnvironment::qa1, QLEnvironment::stage, QLEnvironment::prod}) {
        if (rest::enumText(value).mid(2) == text)
            return value;
    }
    return QLEnvironment::qa1;
}

std::optional<QLRegion> SessionManager::regionByText(const QString& text)
{
    // Compares the whole enum text, the form setDeviceRegion stores. No match gives none, and the
    // caller chooses the default.
    for (auto value : {QLRegion::us, QLRegion::eu}) {
        if (rest::enumText(value) == text)
            return value;
    }
    return std::nullopt;
}

// ---- start-up restore

QCoro::Task<void> SessionManager::initInfo()
{
    Clock* clock = m_ref.read(clockProvider);
    // Comes first because the steps below may read the secure store, which has to be usable by
    // then.
    co_await m_localStorage.waitUntilSecureStorageUsable(clock);

    auto chat = m_ref.read(sessionChatProvider);
    co_await chat->initialize();

    // Only a start without a stored environment chooses one: prod for the prod flavor, else the
    // default. A later start keeps what is stored.
    if (m_keyValueStorage->getString(key::env).isEmpty()) {
        const AppFlavor flavor = m_ref.read(flavorProvider);
        const QString initial = flavor == AppFlavor::prod ? toString(Environment::prod) : toString(defaultEnv());
        co_await setEnv(initial);
    }
    const QLEnvironment environment = environmentByText(getEnv());
    const std::optional<QLRegion> region = regionByText(m_keyValueStorage->getString(key::region));
    const QList<AccountBoxModel> records = QLDbBox(m_localStorage.openBox(AccountBoxModel::boxName())).values();

    auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    // The legacy records are moved only while the cache has neither an authorization nor a
    // finished move. Without this check, each start could put old tokens over the ones the cache
    // holds.
    if (!cache->currentAccount().authorization && !cache->hasMigratedAuthData()) {
        const bool moved = co_await moveLegacyAccounts(records, environment);
        if (!moved)
            co_return;
    }

    auto apiConfig = m_ref.notifier(rest::qLDovrennaApiConfigProvider);
    apiConfig->setEnvironment(environment);
    apiConfig->setRegion(region.value_or(QLRegion::us));

    // Copied after the move above, which may have just filled the cache.
    m_currentAccount = cache->currentAccount();
    m_accounts = cache->getAllAccountAuthorizations();

    for (const AccountBoxModel& record : records) {
        if (!record.organizationId)
            continue;
        const std::optional<qint64> id = decimalInteger(*record.organizationId);
        if (!id) {
            // One bad legacy record must not fail every start.
            Log::e(kTag, u"Skipping the organisation name of a stored account: organisation id \""_s + *record.organizationId
                             + u"\" is not a decimal integer"_s);
            continue;
        }
        spawn(addSimpleOrgInfo(*record.organizationId, OrganizationInformation {id, record.organizationName}));
    }
}

// Builds cache accounts from the legacy box records and hands them over together with the active
// id, push token and environment. Gives false, with nothing saved, when no record has an access
// token, an id and an organisation id; a missing refresh token is only logged and becomes an empty
// text.
QCoro::Task<bool> SessionManager::moveLegacyAccounts(QList<AccountBoxModel> records, QLEnvironment environment)
{
    auto secureStore = m_ref.read(secureStorageProvider);
    const QString activeId = m_keyValueStorage->getString(key::activeId);
    const std::optional<QString> pushToken = co_await secureStore->read(kDeviceToken);
    const std::optional<ThemeMode> theme = getTheme();
    const std::optional<KeyValueStorage::Json> orgSettings = m_keyValueStorage->getMap(key::orgSettings);
    const QString clientId = m_keyValueStorage->getString(key::clientId);
    const QDateTime now = m_ref.read(clockProvider)->now();

    QList<QLAccount> accounts;
    for (const AccountBoxModel& record : records) {
        if (!record.accessToken || !record.id || !record.organizationId)
            continue;
        if (!record.refreshToken)
            Log::w(kTag, u"Stored account "_s + *record.id
                             + u" has no refresh token: it stays signed in until its access token expires"_s);
        // Both tokens are made known to the redactor before anything is done with them.
        Log::registerSecret(*record.accessToken);
        if (record.refreshToken)
            Log::registerSecret(*record.refreshToken);
        QLAccount account;
        // No token times are taken from the records, so both date fields of both tokens get the
        // moment of the move, read once for all accounts.
        account.authorization =
            rest::QLAuthorizationDto {clientId, rest::QLTokenDto {now, now, *record.accessToken},
                                      rest::QLTokenDto {now, now, record.refreshToken.value_or(QString())}, *record.id};
        account.organizationId = *record.organizationId;
        // A missing region, or one without "eu" in lower case, counts as US.
        account.region = record.region.value_or(QString()).contains(u"eu"_s) ? QLRegion::eu : QLRegion::us;
        account.me = rest::QLMyContactDto {*record.id,
                                           record.contactId.value_or(QString()),
                                           record.firstName.value_or(QString()),
                                           record.lastName.value_or(QString()),
                                           record.status.value_or(QString()),
                                           QString()};
        account.deviceId = record.deviceId;
        accounts.append(std::move(account));
    }
    if (accounts.isEmpty())
        co_return false;

    auto chat = m_ref.read(sessionChatProvider);
    // Settings and theme are passed to the chat part only once at least one account is known to
    // move.
    if (orgSettings) {
        const rest::QLOrganizationSettingsDto settings = rest::QLOrganizationSettingsDto::fromJson(*orgSettings);
        co_await chat->saveOrganizationSettings(settings);
    }
    if (theme)
        co_await chat->saveTheme(*theme);
    auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    // Named, not built in the co_await expression: GCC 12 destroys such a temporary twice.
    std::optional<QString> currentId;
    if (!activeId.isEmpty())
        currentId = activeId;
    // Saved last: when a step before it fails, the accounts are not yet in the cache and the next
    // start can try the move again.
    co_await cache->saveMigratedAccounts(accounts, currentId, pushToken, environment);
    co_return true;
}

// ---- environment and region

QString SessionManager::getEnv()
{
    // The text is remembered after the first read; while none is stored, each call looks again.
    if (m_environment.isEmpty())
        m_environment = m_keyValueStorage->getString(key::env);
    return m_environment;
}

QCoro::Task<void> SessionManager::setEnv(QString environment)
{
    // The text is stored as given, while the API configuration and the cache get the matching enum
    // value: an unknown text is kept, but they work with qa1. The remembered text changes last, so
    // a failing write leaves it as it was.
    co_await m_keyValueStorage->putString(key::env, environment);
    const QLEnvironment value = environmentByText(environment);
    m_ref.notifier(rest::qLDovrennaApiConfigProvider)->setEnvironment(value);
    auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    co_await cache->setEnvironment(value);
    m_environment = environment;
}

QCoro::Task<void> SessionManager::setDeviceRegion(QLRegion region)
{
    // Counts in memory at once; the stored text is what initInfo reads at the next start.
    m_deviceRegion = region;
    co_await m_keyValueStorage->putString(key::region, rest::enumText(region));
}

// ---- accounts

QCoro::Task<void> SessionManager::setActiveAccount(QLAccount account)
{
    m_currentAccount = account;
    bool replaced = false;
    // An account with a known id takes its old place in the list instead of being added twice:
    // with A and B stored, a new B leaves two entries in the same order.
    for (QLAccount& entry : m_accounts) {
        if (entry.id() == account.id()) {
            entry = account;
            replaced = true;
        }
    }
    if (!replaced)
        m_accounts.append(account);
    notifyListeners();
    // The id to store comes from the authorization, so without one this fails. By then the account
    // is already current and the listeners have been told; restoreAfterFailedSignIn takes the
    // copies back to what the cache holds.
    if (!account.authorization)
        throw NullError("setActiveAccount: the account has no authorization");
    co_await m_keyValueStorage->putString(key::activeId, account.authorization->individualAccountId);
}

QCoro::Task<void>
SessionManager::restoreAfterFailedSignIn(std::optional<std::optional<rest::QLOrganizationSettingsDto>> settingsBefore)
{
    const auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    m_currentAccount = cache->currentAccount();
    m_accounts = cache->getAllAccountAuthorizations();
    // The outer optional says whether the settings have to be put back at all, the inner one what
    // they were. An outer value holding none means that there were no settings before the sign-in,
    // and that state is restored as well.
    if (settingsBefore)
        m_orgSettings = *settingsBefore;
    notifyListeners();
    if (!settingsBefore)
        co_return;
    // Storage has to follow the memory: getOrgSettings falls back to the stored map when
    // m_orgSettings is empty, so an entry left behind would bring the failed sign-in's
    // organisation back.
    if (*settingsBefore)
        co_await m_keyValueStorage->putMap(key::orgSettings, (*settingsBefore)->toJson());
    else
        co_await m_keyValueStorage->remove(key::orgSettings);
}

// Brings a changed account into the copies, matched by id. It adds nothing: an unknown id, or an
// account without one, has no effect. Listeners are told only when a copy really differs, so
// repeated calls with the same account stay silent.
void SessionManager::refreshAccount(const QLAccount& account)
{
    const std::optional<QString> id = account.id();
    if (!id)
        return;
    bool changed = false;
    for (QLAccount& entry : m_accounts) {
        if (entry.id() == id && entry != account) {
            entry = account;
            changed = true;
        }
    }
    if (m_currentAccount && m_currentAccount->id() == id && *m_currentAccount != account) {
        m_currentAccount = account;
        changed = true;
    }
    if (changed)
        notifyListeners();
}

QCoro::Task<void> SessionManager::setClientId(QString clientId)
{
    co_await m_keyValueStorage->putString(key::clientId, clientId);
    m_clientId = clientId;
}

QString SessionManager::getClientId()
{
    // Remembered like the environment: read from storage until a non-empty id is found.
    if (m_clientId.isEmpty())
        m_clientId = m_keyValueStorage->getString(key::clientId);
    return m_clientId;
}

// An unknown id gives the current account, not a failure, so a caller that needs exactly this
// account must compare the id of the result. Only without a current account does it throw.
QLAccount SessionManager::getAccountById(const QString& individualAccountId) const
{
    for (const QLAccount& account : m_accounts) {
        if (account.id() == individualAccountId)
            return account;
    }
    if (!m_currentAccount)
        throw NullError("getAccountById: no account " + individualAccountId.toStdString() + " and no current account");
    return *m_currentAccount;
}

QCoro::Task<void> SessionManager::signout(QLAccount account)
{
    auto cache = m_ref.read(rest::qlInterceptorCacheProvider);
    auto secureStore = m_ref.read(secureStorageProvider);
    const std::optional<QString> signedOut = account.id();

    QList<QLAccount> remaining;
    // The remaining accounts are taken from the cache, and the one signing out is left out by id
    // because the cache may still list it.
    for (const QLAccount& stored : cache->getAllAccountAuthorizations()) {
        if (stored.id() != signedOut)
            remaining.append(stored);
    }
    m_accounts = remaining;

    // Signing out an account that is not current leaves the current one in place. Otherwise the
    // first remaining account takes over: with A current and B and C left, B becomes current. Only
    // when none is left are the organisation settings dropped and the secure store emptied.
    if (m_currentAccount && m_currentAccount->id() == signedOut) {
        if (!m_accounts.isEmpty()) {
            m_currentAccount = m_accounts.first();
        } else {
            // Nobody is left whose organisation they could be: no gate (location reports above all) may
            // go on by them.
            m_orgSettings.reset();
            const QMap<QString, QString> entries = co_await secureStore->readAll();
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                if (!keptAtSignOut().contains(it.key()))
                    spawn(removeQuietly(secureStore, it.key())); // started, not awaited
            }
            // The chat device keys go with their entry: the next member gets keys of their own.
            m_ref.read(sessionChatProvider)->forgetDeviceKeys();
            m_currentAccount.reset();
        }
    }

    // These two entries and the sign-out keys go at each sign-out, even when another account stays
    // signed in and the rest of the secure store is kept.
    co_await secureStore->remove(kPushConfiguration);
    co_await secureStore->remove(kDeviceToken);
    co_await clearKeyValueStorageWhenLogout();
    // The managed configuration's log lines (user name included in earlier versions) leave with the member.
    Log::clearPreferencesCopies({u"MDM"_s, u"mdm"_s});

    auto connectivity = m_ref.read(platform::connectivityProvider);
    // Unregistering is tried only with a network connection; offline, the sign-out completes
    // without it.
    if (connectivity->hasNetworkConnection()) {
        std::exception_ptr failure;
        try {
            auto push = m_ref.read(sessionPushProvider);
            co_await push->unregisterNotifications();
        } catch (...) {
            failure = std::current_exception();
        }
        // The sign-out goes on: failing here would leave the account half signed out.
        if (failure)
            Log::e(kTag, u"Could not unregister from push notifications during sign-out"_s, failure);
    }
    // Told last, when accounts and storage have their final state, because listeners read both
    // anew. MemberKeptNotifier compares the account id on this signal and empties its state when
    // it changed.
    notifyListeners();
}

// Environment, region, client id, verbose logging and the rich-text choice are not among these
// keys, so this step leaves them for the next sign-in.
QCoro::Task<void> SessionManager::clearKeyValueStorageWhenLogout()
{
    for (const QString& name : kSignOutKeys)
        co_await m_keyValueStorage->remove(name);
}

bool SessionManager::isLoggedIn() const
{
    // Asks the cache on each call, as getToken does, and not m_currentAccount, whose copy can lag
    // behind until refreshAccount runs.
    return m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().authorization.has_value();
}

std::optional<QString> SessionManager::getToken() const
{
    const auto& authorization = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().authorization;
    if (!authorization)
        return std::nullopt;
    return authorization->accessToken.value;
}

// ---- organisation

QCoro::Task<void> SessionManager::setOrgSettings(rest::QLOrganizationSettingsDto settings)
{
    // Written before the memory changes: when the write fails, the earlier settings stay in force
    // and no listener is told.
    co_await m_keyValueStorage->putMap(key::orgSettings, settings.toJson());
    m_orgSettings = settings;
    notifyListeners();
}

std::optional<rest::QLOrganizationSettingsDto> SessionManager::getOrgSettings() const
{
    // After a start the memory is empty, so the stored map is decoded on each call until
    // setOrgSettings fills it. A result of none means that neither place has settings.
    if (m_orgSettings)
        return m_orgSettings;
    const auto stored = m_keyValueStorage->getMap(key::orgSettings);
    if (!stored)
        return std::nullopt;
    return rest::QLOrganizationSettingsDto::fromJson(*stored);
}

QCoro::Task<void> SessionManager::addSimpleOrgInfo(QString organizationId, OrganizationInformation information)
{
    // Reads the whole map, sets one entry and writes it all back, so other organisations keep
    // theirs and a known id is replaced.
    KeyValueStorage::Json map = m_keyValueStorage->getMap(key::simpleOrgInfoMap).value_or(KeyValueStorage::Json::object());
    map[organizationId.toStdString()] = information.toJson();
    co_await m_keyValueStorage->putMap(key::simpleOrgInfoMap, map);
}

std::optional<OrganizationInformation> SessionManager::getOrgInfoByOrgId(const QString& organizationId) const
{
    // The two throws below are caught here as well, so a missing entry, a wrong type and a
    // decoding failure end alike: one log entry with the reason, and none for the caller.
    try {
        const KeyValueStorage::Json map =
            m_keyValueStorage->getMap(key::simpleOrgInfoMap).value_or(KeyValueStorage::Json::object());
        const auto member = map.find(organizationId.toStdString());
        if (member == map.end())
            throw StateError("No organization info stored for " + organizationId.toStdString());
        if (!member->is_object())
            throw TypeError("The organization info for " + organizationId.toStdString() + " is not an object");
        return OrganizationInformation::fromJson(*member);
    } catch (...) {
        Log::e(u"OrgIdMap"_s, u"Unable to retrieve organization info for "_s + organizationId, std::current_exception());
        return std::nullopt;
    }
}

// ---- preferences

std::optional<ThemeMode> SessionManager::getTheme()
{
    return m_theme->getTheme();
}

QCoro::Task<void> SessionManager::setTheme(ThemeMode mode)
{
    co_await m_theme->setTheme(mode);
}

bool SessionManager::getVerboseLoggingEnabled() const
{
    return m_keyValueStorage->getBool(key::verboseLogging);
}

QCoro::Task<void> SessionManager::setVerboseLoggingEnabled(bool enabled)
{
    co_await m_keyValueStorage->putString(key::verboseLogging, enabled);
}

bool SessionManager::getPreferRichTextVersion() const
{
    // The second argument is the answer while nothing is stored: rich text is on until it is
    // switched off.
    return m_keyValueStorage->getBool(key::preferRichText, true);
}

QCoro::Task<void> SessionManager::setPreferRichTextVersion(bool value)
{
    co_await m_keyValueStorage->putString(key::preferRichText, value);
    notifyListeners();
}

AdvancedSettings SessionManager::getAdvancedSettings() const
{
    const auto stored = m_keyValueStorage->getMap(key::advancedSettings);
    if (!stored)
        return AdvancedSettings {};
    return AdvancedSettings::fromJson(*stored);
}

QCoro::Task<void> SessionManager::setAdvancedSettings(AdvancedSettings settings)
{
    co_await m_keyValueStorage->putMap(key::advancedSettings, settings.toJson());
    // Readers of the settings go through this provider, which has to be dropped to pick up the new
    // value; the session's listeners are not told.
    m_ref.invalidate(getAdvancedSettingsProvider);
}

// ---- safety

QCoro::Task<std::optional<CountryModel>> SessionManager::managedCountry(QString code)
{
    // An empty code means that nothing is managed, so it gives none without a log entry.
    if (code.isEmpty())
        co_return std::nullopt;
    Log::d(u"mdm"_s, u"setting MDM safety country to "_s + code);
    std::optional<CountryModel> found;
    std::exception_ptr failure;
    try {
        auto list = m_ref.read(sessionCountryListProvider);
        const QList<CountryModel> countries = co_await list->load();
        for (const CountryModel& country : countries) {
            // The list holds codes in lower case, while a managed value may be written "DE";
            // ignoring case lets it match "de".
            if (country.code.compare(code, Qt::CaseInsensitive) == 0) {
                found = country;
                break;
            }
        }
        // Thrown so that an unknown code takes the same way as a list that fails to load: logged
        // below, then none.
        if (!found)
            throw ArgumentError("No country with the code " + code.toStdString(), "code", code.toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(u"mdm"_s, u"error setting mdm safety country"_s, failure);
        co_return std::nullopt;
    }
    co_return found;
}

QCoro::Task<void> SessionManager::setMdmSafetySettings()
{
    auto managed = m_ref.read(device_management::deviceManagementProvider);
    // The two sources are easily mixed up: the country code setting gives the phone country, the
    // country setting the emergency country. All three values stay in memory only and are never
    // written over the member's own, so the getters can prefer what is stored and a withdrawn
    // managed value disappears with the next call.
    m_managedPhoneCountry = co_await managedCountry(managed->safetyCountryCode());
    m_managedEmergencyCountry = co_await managedCountry(managed->safetyCountry());
    m_managedPhoneNumber = managed->safetyPhoneNumber();
}

QString SessionManager::getSafetyPhoneNumber() const
{
    const QString stored = m_keyValueStorage->getString(key::safetyPhoneNumber);
    // An empty stored number counts as none, so clearing the member's number through the setter
    // brings the managed one back.
    if (!stored.isEmpty())
        return stored;
    return m_managedPhoneNumber.value_or(QString());
}

QCoro::Task<void> SessionManager::setSafetyPhoneNumber(std::optional<QString> number)
{
    co_await m_keyValueStorage->putString(key::safetyPhoneNumber, number.value_or(QString()));
    notifyListeners();
}

std::optional<CountryModel> SessionManager::storedCountry(const QString& name) const
{
    const auto stored = m_keyValueStorage->getMap(name);
    if (!stored)
        return std::nullopt;
    // A stored value that is not a complete country throws TypeError to the reader; the managed
    // country does not replace it.
    return CountryModel::fromJson(*stored);
}

QCoro::Task<void> SessionManager::putCountry(QString name, std::optional<CountryModel> country)
{
    // No country removes the entry, which lets the getter fall back to the managed country again.
    if (country)
        co_await m_keyValueStorage->putMap(name, country->toJson());
    else
        co_await m_keyValueStorage->remove(name);
    notifyListeners();
}

std::optional<CountryModel> SessionManager::getSafetyPhoneCountry() const
{
    if (auto stored = storedCountry(key::safetyPhoneCountry))
        return stored;
    return m_managedPhoneCountry;
}

QCoro::Task<void> SessionManager::setSafetyPhoneCountry(std::optional<CountryModel> country)
{
    co_await putCountry(key::safetyPhoneCountry, std::move(country));
}

std::optional<CountryModel> SessionManager::getEmergencyCountry() const
{
    if (auto stored = storedCountry(key::safetyEmergencyCountry))
        return stored;
    return m_managedEmergencyCountry;
}

QCoro::Task<void> SessionManager::setEmergencyCountry(std::optional<CountryModel> country)
{
    co_await putCountry(key::safetyEmergencyCountry, std::move(country));
}

QString SessionManager::getDuressCode() const
{
    const QString stored = m_keyValueStorage->getString(key::duressCode);
    // Three cases in this order: the cleared mark gives an empty text and hides the managed code,
    // a code of the member's own is returned, and with nothing stored the managed code applies.
    if (stored == kCleared)
        return QString();
    if (!stored.isEmpty())
        return stored;
    return m_ref.read(device_management::deviceManagementProvider)->duressCode();
}

QCoro::Task<void> SessionManager::setDuressCode(std::optional<QString> code)
{
    // None is stored as an empty text, which puts the managed code back in force; clearDuressCode
    // is the call that leaves the member without one.
    co_await m_keyValueStorage->putString(key::duressCode, code.value_or(QString()));
    notifyListeners();
}

QCoro::Task<void> SessionManager::clearDuressCode()
{
    co_await setDuressCode(kCleared);
}

QCoro::Task<void> SessionManager::setAutoCheckInEnabled(std::optional<bool> enabled)
{
    // No choice is stored as off.
    co_await m_keyValueStorage->putString(key::autoCheckIn, enabled.value_or(false));
    notifyListeners();
}

bool SessionManager::getSosMapRepositioningEnabled() const
{
    return m_keyValueStorage->getBool(key::sosMapRepositioning);
}

QCoro::Task<void> SessionManager::setSosMapRepositioningEnabled(bool enabled)
{
    co_await m_keyValueStorage->putString(key::sosMapRepositioning, enabled);
    notifyListeners();
}

bool SessionManager::hasCompletedSafetyFeatureOnboarding() const
{
    return m_keyValueStorage->getBool(key::completedSafetyOnboarding);
}

QCoro::Task<void> SessionManager::setSafetyFeatureOnboardingComplete()
{
    // The entry is among the sign-out keys, so the onboarding counts as not done again after a
    // sign-out.
    co_await m_keyValueStorage->putString(key::completedSafetyOnboarding, true);
}

} // namespace ql::session
