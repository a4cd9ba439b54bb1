#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/database/ql_account.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/ql_environment.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace ql {
class Preferences;
}

namespace ql::rest {

class QlDocumentDatabase;

/// The REST library's account store: every signed-in account as one JSON document keyed by its
/// individual account id (store "ql_accounts" of the encrypted database "ql_rest_api.db"), the current
/// account (in memory and as the main-store record "ql_current_account_key"), and three preferences:
/// the environment, the push token and the migration flag. `init` must run before anything is read.
/// Each write is its own database commit and is done before the operation completes. The tokens of
/// every account it holds are registered with the log redactor.
class QLInterceptorCache {
public:
    static QString databaseFileName() { return QStringLiteral("ql_rest_api.db"); }
    static QString accountsStoreName() { return QStringLiteral("ql_accounts"); }
    static QString currentAccountKey() { return QStringLiteral("ql_current_account_key"); }
    static QString environmentKey() { return QStringLiteral("ql_environment_key"); }
    static QString pushTokenKey() { return QStringLiteral("ql_push_token"); }
    static QString hasMigratedKey() { return QStringLiteral("ql_hasMigrated_auth"); }

    /// `ref` reads the database opener (databaseProvider).
    explicit QLInterceptorCache(Ref ref);

    /// Loads the preferences (the process-wide store), opens the database in the application-support
    /// folder and restores the environment and the current account. An environment text that names no
    /// environment throws ql::StateError ("No element"); an unreadable stored account its read failure.
    QCoro::Task<void> init();

    /// Every stored account in ascending key order.
    QList<QLAccount> getAllAccountAuthorizations() const;

    QCoro::Task<void> setCurrentIndividualAccountId(std::optional<QString> id);
    /// Makes the first stored account (key order) whose individual account id is `id` current; none
    /// matches the first account without authorization. Without a match the empty account is current.
    QCoro::Task<void> setCurrentAccount(std::optional<QString> id);
    /// The current account takes the contact; the stored record keyed by its account id, if any,
    /// gets it as its "me" member.
    QCoro::Task<void> saveMe(QLMyContactDto contact);
    /// Stores a sign-in or refreshed authorization and makes its account current. Throws
    /// ql::FormatException ("Invalid token") before writing anything when the access token is no JWT.
    QCoro::Task<void> saveAuthorization(QLAuthorizationDto authorization, QLRegion region);
    /// Stores a refreshed authorization as `saveAuthorization` does, but a write that fails (a full disk)
    /// does not undo it: the account is current with it in memory, it is held, and the write's failure is
    /// returned (none when it was written). `saveHeldAuthorization` writes it later. Throws as
    /// `saveAuthorization` does for an authorization that is not usable.
    std::exception_ptr keepAuthorization(QLAuthorizationDto authorization, QLRegion region);
    /// An authorization is held in memory only (its write failed).
    bool hasHeldAuthorization() const { return m_heldAuthorization.has_value(); }
    /// Writes the held authorization into its account's record (and the current-account record when it is
    /// the current one). True when nothing is held any more; false when the write failed again (it stays held).
    bool saveHeldAuthorization();
    QCoro::Task<void> setDeviceId(QString id);
    /// Strips the authorization from the stored account `individualAccountId` (default: the current
    /// one), keeping the record; nothing happens when the record is gone or has none.
    QCoro::Task<void> deleteAuthorization(std::optional<QString> individualAccountId = std::nullopt);
    /// Removes the account a sign-out reply names; when it was current, another stored account
    /// becomes current.
    QCoro::Task<void> deleteAccount(QLLogoutDto reply);
    /// Imports the accounts of the earlier app generation. When `currentId` names none of them, the id
    /// is still written but the empty account stays current.
    QCoro::Task<void> saveMigratedAccounts(QList<QLAccount> accounts, std::optional<QString> currentId,
                                           std::optional<QString> pushToken, QLEnvironment environment);
    QCoro::Task<void> setHasMigrated();
    bool hasMigratedAuthData() const;
    QCoro::Task<void> setEnvironment(QLEnvironment environment);
    QCoro::Task<void> setPushToken(std::optional<QString> token);
    std::optional<QString> pushToken() const;

    const QLAccount& currentAccount() const { return m_currentAccount; }
    /// True once after `init` found the database unreadable (empty, damaged, another key's) and started an
    /// empty one, or found record lines it could not read (a file cut short) and nobody signed in: the
    /// accounts it held may be gone, and the member is to be told so. Reading it clears it.
    bool takeSavedSignInLost() { return std::exchange(m_savedSignInLost, false); }
    /// How many authorizations were saved in this run (sign-ins and refreshes): tells a new sign-in
    /// apart from an account that stayed.
    quint64 authorizationsSaved() const { return m_authorizationsSaved; }
    const std::optional<QString>& currentIndividualAccountId() const { return m_currentIndividualAccountId; }
    QLEnvironment environment() const { return m_environment; }
    /// The opened database (after init), for the tests and the chat cache's neighbours.
    const std::shared_ptr<QlDocumentDatabase>& database() const { return m_database; }

    /// The "orgId" claim of a JSON Web Token as text ("null" when absent).
    static QString organizationIdClaim(const QString& accessToken);

private:
    Preferences& preferences() const;
    void requireInit() const;
    std::optional<QLAccount> storedAccount(const QString& key) const;
    void writeAccount(const QString& key, const QLAccount& account);
    /// The account record `authorization` makes (the stored one with it, or a new one).
    QLAccount accountWith(const QLAuthorizationDto& authorization, QLRegion region) const;
    void makeCurrent(const QString& key, QLAccount account);
    void dropHeldAuthorization(const QString& individualAccountId);

    Ref m_ref;
    Preferences* m_sharedPreferences = nullptr;
    std::shared_ptr<QlDocumentDatabase> m_database;
    QLAccount m_currentAccount;
    std::optional<QString> m_currentIndividualAccountId;
    QLEnvironment m_environment = QLEnvironment::qa1;
    bool m_savedSignInLost = false;
    quint64 m_authorizationsSaved = 0;
    std::optional<QLAuthorizationDto> m_heldAuthorization;
};

/// The process-wide account store: created empty, filled by `init`, never disposed.
extern const Provider<std::shared_ptr<QLInterceptorCache>> qlInterceptorCacheProvider;

} // namespace ql::rest
