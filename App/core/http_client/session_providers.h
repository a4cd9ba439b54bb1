#pragma once

// The session and the storage it owns, as app-wide providers.

#include "core/http_client/session_manager.h"
#include "kernel/providers/change_notifier.h"
#include "kernel/providers/provider.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_localization/language.h"
#include "ql_localization/locale_id.h"

#include <QObject>

#include <memory>
#include <optional>

namespace ql {
class Box;
class KeyValueStorage;
class QLLocalStorage;
class SecureStore;
} // namespace ql

namespace ql::session {

/// The secure store: system keychain entries under the app's one service name, on this device only; the
/// one store object of the whole program (the push client, the databases and the chat cache read it too).
using ql::secureStorageProvider;
/// The process's box-store owner (`QLLocalStorage::instance()`); tests give one of their own.
extern const Provider<QLLocalStorage*> qlLocalStorageProvider;

/// The loaded session: `configureSessionStorage`. Built once per start-up attempt that reaches it and
/// rebuilt when invalidated.
extern const FutureProvider<std::shared_ptr<SessionManager>> sessionManagerProvider;
/// The session as a change notifier: reading it before the session is loaded fails; every
/// notification rebuilds what watches it.
extern const ChangeNotifierProvider<SessionManager> sessionManagerChangeNotifierProvider;
/// The session's organisation settings (none when none are held or stored); recomputed at every
/// notification of the session.
extern const Provider<std::optional<rest::QLOrganizationSettingsDto>> sessionOrgSettingsProvider;
/// The session's key-value storage; rebuilt with the session, fails before it exists.
extern const Provider<std::shared_ptr<KeyValueStorage>> keyValueStorageProvider;
/// The general box itself, from the session's key-value storage.
extern const Provider<std::shared_ptr<Box>> boxProvider;

/// The member's chosen locale (none follows the system), kept under "SELECTED_LANGUAGE" in the general
/// box; change it with `switchLocale`.
class LanguageNotifier : public Notifier<std::optional<LocaleId>> {
public:
    explicit LanguageNotifier(std::shared_ptr<Box> box);
    void switchLocale(std::optional<LocaleId> locale) { m_language.switchLocale(std::move(locale)); }
    Language& language() { return m_language; }

private:
    std::shared_ptr<KeyValueStorage> m_store;
    Language m_language;
};

/// Auto-disposing; fails before the session is loaded.
extern const NotifierProvider<LanguageNotifier> languageProvider;

/// The session's advanced support settings; auto-disposing, invalidated by `setAdvancedSettings`.
extern const FutureProvider<AdvancedSettings> getAdvancedSettingsProvider;

/// Opens the general box and the stored-accounts box, then builds and restores the session. A failure
/// is logged under "SessionManager", the boxes opened are closed, and the failure is passed on.
QCoro::Task<std::shared_ptr<SessionManager>> configureSessionStorage(Ref ref);

} // namespace ql::session
