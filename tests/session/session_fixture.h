#pragma once

// A session built the way the start-up builds it, over real encrypted boxes in a temporary home, the
// real account store and an in-memory secure store, with the session's neighbours (chat, push, country
// list, connectivity, managed values) faked: the chat engine, joined to the session by the program's wiring,
// runs over the same in-memory secure store and the push service over the fake push client.

#include "core/app_flavor.h"
#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/http_client/session_services.h"
#include "kernel/clock_provider.h"
#include "kernel/json/json.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/fake_clock.h"
#include "kit/scoped_hosts_file.h"
#include "kit/task_outcome.h"
#include "kit/temp_home.h"
#include "platform/connectivity/connectivity.h"
#include "platform/preferences/preferences.h"
#include "platform/push/fake_push_client.h"
#include "platform/push/installation_push_client.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_local_storage/account_box_model.h"
#include "ql_local_storage/box.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_local_storage/ql_local_storage.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "startup/session_wiring.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace ql::test {

class FixedCountryList final : public session::SessionCountryList {
public:
    QCoro::Task<QList<CountryModel>> load() override
    {
        if (failing)
            throw Exception("country list unreadable");
        co_return QList<CountryModel>(countries); // a copy: GCC 12 moves from a named member
    }
    QList<CountryModel> countries;
    bool failing = false;
};

/// Managed values fixed by the test.
class FixedManagedValues final : public device_management::ManagedAppConfiguration {
public:
    explicit FixedManagedValues(nlohmann::ordered_json values) : values(std::move(values)) {}
    QCoro::Task<nlohmann::ordered_json> getManagedConfiguration() override
    {
        co_return nlohmann::ordered_json(values); // a copy: GCC 12 moves from a named member
    }
    nlohmann::ordered_json values;
};

inline const QString kUsOrigin = QStringLiteral("http://127.0.0.1:9");
inline const QString kEuOrigin = QStringLiteral("http://127.0.0.2:9");
/// The production US member API: apart from the other environments', so a row shows which was chosen.
inline const QString kProdUsOrigin = QStringLiteral("http://127.0.0.3:9");

/// Every host at `kUsOrigin` or `kEuOrigin`, except the production US member API.
inline QByteArray sessionHostsJson()
{
    json::Json hosts = json::parse(ScopedHostsFile::json(HostsOrigins::of(kUsOrigin, kEuOrigin)));
    hosts["memberApi"]["prod"]["us"] = kProdUsOrigin.toStdString();
    return json::dump(hosts);
}

/// Adds `winners` to `overrides`, dropping the overrides of `overrides` for the same providers.
inline void mergeOverrides(std::vector<Override>& overrides, std::vector<Override> winners)
{
    std::erase_if(overrides, [&winners](const Override& mine) {
        return std::any_of(winners.begin(), winners.end(),
                           [&mine](const Override& theirs) { return theirs.key().origin == mine.key().origin; });
    });
    overrides.insert(overrides.end(), std::make_move_iterator(winners.begin()), std::make_move_iterator(winners.end()));
}

/// One run of the application: a container whose session is built over the files of `home`.
struct SessionRun {
    SessionRun(std::shared_ptr<MemorySecureStore> store, nlohmann::ordered_json managed, std::vector<Override> extra,
               AppFlavor flavor, QString pushToken = QStringLiteral("fake-push-token"), std::vector<Override> wiring = {})
        : secureStore(std::move(store)), push(std::make_shared<FakePushClient>(std::move(pushToken)))
    {
        clock.setAutoAdvance(true);
        auto managedValues = std::make_shared<FixedManagedValues>(std::move(managed));
        std::vector<Override> overrides {
            session::secureStorageProvider.overrideWithValue(secureStore),
            session::qlLocalStorageProvider.overrideWithValue(&localStorage),
            clockProvider.overrideWithValue(&clock),
            flavorProvider.overrideWithValue(flavor),
            rest::databaseProvider.overrideWithValue(std::make_shared<rest::QlDatabaseIoImp>(secureStore)),
            sm::qlSecureMessagingCacheProvider.overrideWith([this](Ref& ref) {
                auto opener = ref.read(rest::databaseProvider);
                return std::make_shared<sm::QLSecureMessagingCache>(
                    ref, sm::QLSecureMessagingCache::Dependencies {
                             secureStore, [opener](QString path) { return opener->openDatabase(std::move(path)); },
                             [] { return false; }, &clock});
            }),
            pushClientProvider.overrideWithValue(push),
            session::sessionCountryListProvider.overrideWithValue(countries),
            platform::connectivityProvider.overrideWithValue(connectivity),
            device_management::deviceManagementProvider.overrideWith([managedValues](Ref& ref) {
                return std::make_shared<device_management::LiveDeviceManagement>(ref, managedValues);
            }),
        };
        // The session's secure messaging and theme keeping as the program's wiring gives them.
        mergeOverrides(overrides, app::sessionWiringOverrides());
        mergeOverrides(overrides, std::move(wiring));
        mergeOverrides(overrides, std::move(extra));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        run(container->read(device_management::deviceManagementProvider)->configureDeviceManagement());
    }

    ~SessionRun()
    {
        container.reset();
        localStorage.boxStore().closeAll();
    }

    /// Builds the session; its failure is rethrown.
    std::shared_ptr<session::SessionManager> start() { return run(container->future(session::sessionManagerProvider)); }
    std::shared_ptr<rest::QLInterceptorCache> cache() { return container->read(rest::qlInterceptorCacheProvider); }

    std::shared_ptr<MemorySecureStore> secureStore;
    QLLocalStorage localStorage;
    FakeClock clock;
    std::shared_ptr<FakePushClient> push;
    std::shared_ptr<FixedCountryList> countries = std::make_shared<FixedCountryList>();
    std::shared_ptr<platform::FakeConnectivity> connectivity = std::make_shared<platform::FakeConnectivity>(true);
    std::unique_ptr<ProviderContainer> container;
};

/// A temporary home with its preferences, secure store and hosts file, shared by the runs of a test.
struct SessionHome {
    SessionHome() : hosts(sessionHostsJson()) { Preferences::setShared(&preferences); }
    /// Every member API at `usOrigin` or `euOrigin` (servers of the test).
    SessionHome(const QString& usOrigin, const QString& euOrigin) : hosts(usOrigin, euOrigin)
    {
        Preferences::setShared(&preferences);
    }
    ~SessionHome() { Preferences::setShared(nullptr); }

    /// A run with the given managed values; `extra` overrides more of the session's neighbours.
    std::unique_ptr<SessionRun> newRun(nlohmann::ordered_json managed = nlohmann::ordered_json::object(),
                                       std::vector<Override> extra = {})
    {
        return std::make_unique<SessionRun>(secureStore, std::move(managed), std::move(extra), flavor, pushToken, wiring);
    }

    /// Writes records into "accounts_box" and entries into "quillorane_box" with the box key of this
    /// home, as an older version left them.
    void writeLegacyBoxes(const QList<AccountBoxModel>& records, const QList<std::pair<QString, QString>>& entries)
    {
        QLLocalStorage storage;
        storage.init();
        run(storage.setupEncryption(std::nullopt, secureStore));
        storage.registerAdapter(std::make_shared<AccountBoxModelAdapter>());
        auto accounts = storage.openBox(AccountBoxModel::boxName());
        int index = 0;
        for (const AccountBoxModel& record : records)
            accounts->put(QString::number(index++), BoxValue(std::make_shared<const AccountBoxModel>(record)));
        auto general = storage.openBox(KeyValueStorage::boxName());
        for (const auto& [key, value] : entries)
            general->put(key, BoxValue(value));
        storage.boxStore().closeAll();
    }

    TempHome home;
    ScopedHostsFile hosts;
    Preferences preferences;
    std::shared_ptr<MemorySecureStore> secureStore = std::make_shared<MemorySecureStore>();
    AppFlavor flavor = AppFlavor::prod;
    /// The push client's token in the next runs (empty: none).
    QString pushToken = QStringLiteral("fake-push-token");
    /// The app's wiring of the next runs (`app::serviceWiringOverrides()` where the services reach the
    /// features or the session its push service); `extra` overrides win over it.
    std::vector<Override> wiring;
};

} // namespace ql::test
