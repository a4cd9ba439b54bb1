/*
 * Keeps the signed-in accounts in memory and in a document database, and three small settings in
 * the preferences. `init` opens both and rebuilds the current account from the saved records; most
 * operations throw until it has run. New tokens pass through `accountWith`, which joins them to
 * the stored record, then `writeAccount` and `makeCurrent`. The two ways to save them differ in
 * what a failed write leaves: `saveAuthorization` keeps the previous account current, while
 * `keepAuthorization` moves on in memory and holds the tokens until `saveHeldAuthorization`
 * succeeds.
 */
#include "ql_rest_api/ql_interceptor_cache.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "kernel/providers/provider_container.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/log.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <nlohmann/json.hpp>

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QLInterceptorCache>> qlInterceptorCacheProvider("qlInterceptorCacheProvider", [](Ref& ref) {
    return std::make_shared<QLInterceptorCache>(ref);
});

// The returned function holds the cache and asks it on each call, so a later `setEnvironment`
// shows without fetching a new function. Called before `init`, it gives the default, qa1.
std::function<QLEnvironment()> accountStoreEnvironment(Ref& ref)
{
    auto cache = ref.read(qlInterceptorCacheProvider);
    return [cache] { return cache->environment(); };
}

namespace {

void registerTokens(const std::optional<QLAuthorizationDto>& authorization)
{
    if (!authorization)
        return;
    ql::Log::registerSecret(authorization->accessToken.value);
    ql::Log::registerSecret(authorization->refreshToken.value);
}

// Strings are taken out directly because their JSON text would keep the quotes: the string "42"
// and the number 42 both give 42.
QString claimText(const json::Json& value)
{
    if (value.is_null())
        return u"null"_s;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromUtf8(json::dump(value));
}

} // namespace

QLInterceptorCache::QLInterceptorCache(Ref ref) : m_ref(std::move(ref)) {}

Preferences& QLInterceptorCache::preferences() const
{
    requireInit();
    return *m_sharedPreferences;
}

// `init` sets the preferences before it waits for the database, so both are checked: a call made
// during that wait still throws.
void QLInterceptorCache::requireInit() const
{
    if (!m_database || !m_sharedPreferences)
        throw StateError("QLInterceptorCache is used before init");
}

QCoro::Task<void> QLInterceptorCache::init()
{
    m_sharedPreferences = &Preferences::shared();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    auto opener = m_ref.read(databaseProvider);
    const QString path = folder + u'/' + databaseFileName();
    m_database = co_await opener->openDatabase(path);
    const bool linesLost = m_database->skippedLines() > 0;

    // Without a stored text the environment keeps its default, qa1.
    if (const auto stored = m_sharedPreferences->getString(environmentKey())) {
        std::optional<QLEnvironment> match;
        for (auto value : {QLEnvironment::dev3, QLEnvironment::qa1, QLEnvironment::stage, QLEnvironment::prod}) {
            if (enumText(value) == *stored) {
                match = value;
                break;
            }
        }
        if (!match)
            throw StateError("No element");
        m_environment = *match;
    }

    // Runs after `m_database` is set, since the getter calls `requireInit`. The tokens of all
    // accounts are registered, not just the current one's, and one unreadable record is enough to
    // stop `init`.
    for (const QLAccount& account : getAllAccountAuthorizations())
        registerTokens(account.authorization);
    // A value that is no string counts as no current account. An id whose record is gone stays set
    // while the current account stays empty.
    if (const auto current = m_database->get(QlDocumentDatabase::mainStore(), currentAccountKey())) {
        m_currentIndividualAccountId =
            current->is_string() ? std::optional(QString::fromStdString(current->get<std::string>())) : std::nullopt;
        if (m_currentIndividualAccountId) {
            if (auto account = storedAccount(*m_currentIndividualAccountId))
                m_currentAccount = *std::move(account);
        }
    }
    // A file set aside, or one cut short that leaves nobody signed in, may have held the member's sign-in.
    m_savedSignInLost = opener->movedAside(path) || (linesLost && !m_currentAccount.authorization);
    if (m_savedSignInLost)
        ql::Log::w(u"QLInterceptorCache"_s, u"The saved sign-in could not be read; the member must sign in again"_s);
}

QList<QLAccount> QLInterceptorCache::getAllAccountAuthorizations() const
{
    requireInit();
    QList<QLAccount> accounts;
    for (const auto& [key, value] : m_database->records(accountsStoreName()))
        accounts.append(QLAccount::fromJson(value));
    return accounts;
}

// Uses `m_database` without a check, so callers must have made sure that `init` ran.
// `saveHeldAuthorization` may rely on a held authorization for this, as only `keepAuthorization`
// sets one, after its own check.
std::optional<QLAccount> QLInterceptorCache::storedAccount(const QString& key) const
{
    const auto value = m_database->get(accountsStoreName(), key);
    if (!value)
        return std::nullopt;
    return QLAccount::fromJson(*value);
}

// The tokens are registered before the write, so they are already masked if the write throws and
// the failure is logged.
void QLInterceptorCache::writeAccount(const QString& key, const QLAccount& account)
{
    registerTokens(account.authorization);
    m_database->put(accountsStoreName(), key, account.toJson());
}

// Changes only the id, in memory and in the main store; `m_currentAccount` is left as it is. Use
// `setCurrentAccount` to move both.
QCoro::Task<void> QLInterceptorCache::setCurrentIndividualAccountId(std::optional<QString> id)
{
    requireInit();
    m_currentIndividualAccountId = id;
    if (id)
        m_database->put(QlDocumentDatabase::mainStore(), currentAccountKey(), id->toStdString());
    else
        m_database->remove(QlDocumentDatabase::mainStore(), currentAccountKey());
    co_return;
}

QCoro::Task<void> QLInterceptorCache::setCurrentAccount(std::optional<QString> id)
{
    for (const QLAccount& account : getAllAccountAuthorizations()) {
        if (account.id() == id) {
            m_currentAccount = account;
            co_await setCurrentIndividualAccountId(id);
            co_return;
        }
    }
    // No match: the saved current id is removed too, so the next `init` starts with nobody
    // current.
    m_currentAccount = QLAccount {};
    co_await setCurrentIndividualAccountId(std::nullopt);
}

QCoro::Task<void> QLInterceptorCache::saveMe(QLMyContactDto contact)
{
    requireInit();
    QLAccount current = m_currentAccount;
    current.me = contact;
    m_currentAccount = std::move(current);
    // Patches the stored JSON in place, so its other members stay exactly as they were. A missing
    // record is not created.
    if (auto stored = m_database->get(accountsStoreName(), contact.accountId)) {
        (*stored)["me"] = contact.toJson();
        m_database->put(accountsStoreName(), contact.accountId, *stored);
    }
    co_return;
}

// The claim is read first even when a stored account makes it unnecessary: a malformed token then
// throws here, before the callers write anything. A stored account keeps its own organization,
// region, contact and device id; the claim and `region` only fill a new one.
QLAccount QLInterceptorCache::accountWith(const QLAuthorizationDto& authorization, QLRegion region) const
{
    const QString organizationId = organizationIdClaim(authorization.accessToken.value);
    if (auto stored = storedAccount(authorization.individualAccountId)) {
        stored->authorization = authorization;
        return *std::move(stored);
    }
    return QLAccount {authorization, organizationId, region, std::nullopt, std::nullopt};
}

// Sets id and account together so that the two agree. Memory only: the caller writes the records.
void QLInterceptorCache::makeCurrent(const QString& key, QLAccount account)
{
    m_currentIndividualAccountId = key;
    m_currentAccount = std::move(account);
}

// Needed whenever newer tokens are written or the account signs out; otherwise
// `saveHeldAuthorization` would later write the outdated ones over that. Another account's held
// authorization is left alone.
void QLInterceptorCache::dropHeldAuthorization(const QString& individualAccountId)
{
    if (m_heldAuthorization && m_heldAuthorization->individualAccountId == individualAccountId)
        m_heldAuthorization.reset();
}

QCoro::Task<void> QLInterceptorCache::saveAuthorization(QLAuthorizationDto authorization, QLRegion region)
{
    requireInit();
    registerTokens(authorization);
    ++m_authorizationsSaved;
    const QString key = authorization.individualAccountId;
    QLAccount account = accountWith(authorization, region);
    writeAccount(key, account);
    // Written after the account record, as each write commits alone: if this one fails, the saved
    // id still names the previous account and never a record that was not written.
    m_database->put(QlDocumentDatabase::mainStore(), currentAccountKey(), key.toStdString());
    // Current only once both records are written: a write that fails leaves the account current before.
    dropHeldAuthorization(key);
    makeCurrent(key, std::move(account));
    co_return;
}

// `accountWith` stands outside the try block, so an unusable token still throws; only failures of
// the two writes are caught and returned.
std::exception_ptr QLInterceptorCache::keepAuthorization(QLAuthorizationDto authorization, QLRegion region)
{
    requireInit();
    registerTokens(authorization);
    ++m_authorizationsSaved;
    const QString key = authorization.individualAccountId;
    QLAccount account = accountWith(authorization, region);
    std::exception_ptr failure;
    try {
        writeAccount(key, account);
        m_database->put(QlDocumentDatabase::mainStore(), currentAccountKey(), key.toStdString());
    } catch (...) {
        failure = std::current_exception();
    }
    // The server took the old refresh token back: the new tokens are the only ones that still work.
    makeCurrent(key, std::move(account));
    // A failure of either write holds the tokens, and the retry writes both records again. `key`
    // is a copy, so it outlives the move.
    if (failure)
        m_heldAuthorization = std::move(authorization);
    else
        dropHeldAuthorization(key);
    return failure;
}

bool QLInterceptorCache::saveHeldAuthorization()
{
    if (!m_heldAuthorization)
        return true;
    const QString key = m_heldAuthorization->individualAccountId;
    const bool current = m_currentAccount.id() == key;
    QLAccount account;
    if (current) {
        account = m_currentAccount;
    } else if (auto stored = storedAccount(key)) {
        // Read afresh from the store so that only the authorization changes and the rest of that
        // record survives.
        account = *std::move(stored);
        account.authorization = m_heldAuthorization;
    } else {
        m_heldAuthorization.reset(); // its account is gone
        return true;
    }
    try {
        writeAccount(key, account);
        // For an account that is no longer current the id must not be written, or the next start
        // would switch back to it.
        if (current)
            m_database->put(QlDocumentDatabase::mainStore(), currentAccountKey(), key.toStdString());
    } catch (...) {
        return false;
    }
    m_heldAuthorization.reset();
    return true;
}

QCoro::Task<void> QLInterceptorCache::setDeviceId(QString id)
{
    requireInit();
    QLAccount current = m_currentAccount;
    current.deviceId = id;
    m_currentAccount = current;
    // Checked first so that no record is created here: without one the device id lives only in
    // memory, until the account is next written from there.
    if (const auto key = current.id(); key && m_database->contains(accountsStoreName(), *key))
        writeAccount(*key, current);
    co_return;
}

QCoro::Task<void> QLInterceptorCache::deleteAuthorization(std::optional<QString> individualAccountId)
{
    requireInit();
    const std::optional<QString> key = individualAccountId ? individualAccountId : m_currentAccount.id();
    if (!key)
        co_return;
    // Comes before the early return and the write, so that whatever happens below, a later
    // `saveHeldAuthorization` cannot bring the tokens back.
    dropHeldAuthorization(*key);
    std::optional<QLAccount> stored = storedAccount(*key);
    if (!stored || !stored->authorization)
        co_return;
    stored->authorization.reset();
    // Signed out in memory also when the write fails (a full disk): no request carries the token any more.
    if (m_currentAccount.id() == key)
        m_currentAccount = *stored;
    m_database->put(accountsStoreName(), *key, stored->toJson());
}

// The successor is chosen while the record still exists, hence the test that skips it. With
// signed-in accounts a, b and c, signing out a makes b current, and signing out b makes a current.
QCoro::Task<void> QLInterceptorCache::deleteAccount(QLLogoutDto reply)
{
    requireInit();
    const QString signedOut = reply.individualAccountId;
    dropHeldAuthorization(signedOut);
    if (m_currentAccount.id() == signedOut) {
        std::optional<QString> next;
        for (const QLAccount& account : getAllAccountAuthorizations()) {
            if (account.id() != signedOut) {
                next = account.id();
                break;
            }
        }
        co_await setCurrentAccount(next);
    }
    // Removed last, once the saved current id no longer points at this record.
    m_database->remove(accountsStoreName(), signedOut);
}

QCoro::Task<void> QLInterceptorCache::saveMigratedAccounts(QList<QLAccount> accounts, std::optional<QString> currentId,
                                                           std::optional<QString> pushToken, QLEnvironment environment)
{
    co_await setCurrentIndividualAccountId(currentId);
    std::optional<QLAccount> current;
    for (const QLAccount& account : accounts) {
        // An account without an id has no key to be stored under and is skipped.
        const auto key = account.id();
        if (!key)
            continue;
        writeAccount(*key, account);
        // `key` is set here, so an empty `currentId` matches nothing and the empty account becomes
        // current.
        if (!current && key == currentId)
            current = account;
    }
    m_currentAccount = current ? *current : QLAccount {};
    co_await setPushToken(pushToken);
    co_await setEnvironment(environment);
    // Set last: if a step above throws, the flag stays unset and the import does not count as
    // done.
    co_await setHasMigrated();
}

QCoro::Task<void> QLInterceptorCache::setHasMigrated()
{
    preferences().setBool(hasMigratedKey(), true);
    co_return;
}

bool QLInterceptorCache::hasMigratedAuthData() const
{
    return preferences().getBool(hasMigratedKey()).value_or(false);
}

// `init` compares the saved text with `enumText` of each environment, so changing those texts
// makes existing preferences unreadable. Memory follows only after the preference is set.
QCoro::Task<void> QLInterceptorCache::setEnvironment(QLEnvironment environment)
{
    preferences().setString(environmentKey(), enumText(environment));
    m_environment = environment;
    co_return;
}

// No token removes the entry, so `pushToken` returns nothing rather than an empty text.
QCoro::Task<void> QLInterceptorCache::setPushToken(std::optional<QString> token)
{
    if (token)
        preferences().setString(pushTokenKey(), *token);
    else
        preferences().remove(pushTokenKey());
    co_return;
}

std::optional<QString> QLInterceptorCache::pushToken() const
{
    return preferences().getString(pushTokenKey());
}

QString QLInterceptorCache::organizationIdClaim(const QString& accessToken)
{
    const QStringList parts = accessToken.split(u'.');
    // The split keeps empty parts: "a.b" has two and throws, while "a.b." has three and passes
    // this test.
    if (parts.size() != 3)
        throw FormatException("Invalid token");
    // Tokens use the URL-safe base64 alphabet. Without the abort option Qt would skip invalid
    // characters and return damaged bytes instead of an error.
    const auto payload = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        throw FormatException("Invalid payload");
    const json::Json claims = json::parse(*payload);
    if (!claims.is_object())
        throw FormatException("Invalid payload");
    const auto orgId = claims.find("orgId");
    // A missing claim and a JSON null both give the text "null", not an empty string:
    // {"orgId":"17"} gives 17, {} gives null.
    return orgId == claims.end() ? u"null"_s : claimText(*orgId);
}

} // namespace ql::rest
