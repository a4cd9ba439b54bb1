/*
 * Opens the local storage, builds the session over it and hands both to the rest of the app
 * through providers. The session comes from one asynchronous start-up; the notifier, key-value and
 * box providers derive from its result, so they share one general box. They read the loaded value
 * without awaiting it, so the start-up has to finish before they are used. The language state sits
 * on that same box, while the advanced settings await the session themselves.
 */
#include "core/http_client/session_providers.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_local_storage/account_box_model.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_local_storage/box.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_local_storage/ql_local_storage.h"
#include "ql_logging/log.h"

using namespace Qt::StringLiterals;

namespace ql::session {

const Provider<QLLocalStorage*> qlLocalStorageProvider("qlLocalStorageProvider",
                                                       [](Ref&) { return &QLLocalStorage::instance(); });

const FutureProvider<std::shared_ptr<SessionManager>> sessionManagerProvider("sessionManagerProvider", &configureSessionStorage);

const ChangeNotifierProvider<SessionManager>
    sessionManagerChangeNotifierProvider("sessionManagerChangeNotifierProvider",
                                         [](Ref& ref) { return ref.watch(sessionManagerProvider).value(); });

// Watches the notifying provider rather than the future, so the settings are read again when the
// session notifies its listeners.
const Provider<std::optional<rest::QLOrganizationSettingsDto>>
    sessionOrgSettingsProvider("sessionOrgSettingsProvider",
                               [](Ref& ref) { return ref.watch(sessionManagerChangeNotifierProvider)->getOrgSettings(); });

const Provider<std::shared_ptr<KeyValueStorage>> keyValueStorageProvider("keyValueStorageProvider", [](Ref& ref) {
    return ref.watch(sessionManagerProvider).value()->keyValueStorageHandle();
});

const Provider<std::shared_ptr<Box>> boxProvider("boxProvider",
                                                 [](Ref& ref) { return ref.watch(keyValueStorageProvider)->box(); });

// `m_language` is built from `*m_store`, so the store must be initialised before it. The base
// starts with no language because `m_language` does not exist yet at that point.
LanguageNotifier::LanguageNotifier(std::shared_ptr<Box> box)
    : Notifier(std::nullopt), m_store(std::make_shared<KeyValueStorage>(std::move(box))), m_language(*m_store)
{
    setState(m_language.state());
    // With `m_language` as the context object, the connection ends when it is destroyed, so the
    // captured `this` is not used afterwards.
    QObject::connect(&m_language, &Language::stateChanged, &m_language, [this] { setState(m_language.state()); });
}

const NotifierProvider<LanguageNotifier> languageProvider(
    "languageProvider", [](Ref& ref) { return std::make_shared<LanguageNotifier>(ref.watch(boxProvider)); },
    Lifetime::AutoDispose);

const FutureProvider<AdvancedSettings> getAdvancedSettingsProvider(
    "getAdvancedSettingsProvider",
    [](Ref ref) -> QCoro::Task<AdvancedSettings> {
        auto session = co_await ref.watchFuture(sessionManagerProvider);
        co_return session->getAdvancedSettings();
    },
    Lifetime::AutoDispose);

QCoro::Task<std::shared_ptr<SessionManager>> configureSessionStorage(Ref ref)
{
    const QString tag = SessionManager::kTag;
    QLLocalStorage& localStorage = *ref.read(qlLocalStorageProvider);
    // Declared outside the try block so that the clean-up below can see how far the start-up got.
    std::shared_ptr<Box> generalBox;
    std::shared_ptr<Box> accountsBox;
    std::shared_ptr<SessionManager> session;
    std::exception_ptr failure;
    try {
        localStorage.init();
        co_await localStorage.setupEncryption(lastLifecycleState(), ref.read(secureStorageProvider));
        generalBox = localStorage.openBox(KeyValueStorage::boxName());
        // Registered before the accounts box is opened, so its records can be decoded.
        localStorage.registerAdapter(std::make_shared<AccountBoxModelAdapter>());
        accountsBox = localStorage.openBox(AccountBoxModel::boxName());
        auto keyValueStorage = std::make_shared<KeyValueStorage>(generalBox);
        session = std::make_shared<SessionManager>(ref, keyValueStorage, localStorage);
        co_await session->initInfo();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return session;

    Log::e(tag, u"exception in configureSessionStorage "_s + QString::fromStdString(describe(failure)), failure);
    // A box is null if the failure came before it was opened: when opening the accounts box
    // throws, only the general box is closed.
    for (const auto& box : {generalBox, accountsBox}) {
        if (!box)
            continue;
        // Caught per box, so a failing close neither skips the other box nor replaces the original
        // failure, which is rethrown at the end.
        try {
            box->close();
        } catch (...) {
            Log::e(tag,
                   u"exception closing a box in configureSessionStorage "_s
                       + QString::fromStdString(describe(std::current_exception())),
                   std::current_exception());
        }
    }
    std::rethrow_exception(failure);
}

} // namespace ql::session
