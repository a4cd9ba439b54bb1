#pragma once

// The home tab's logic against the kit's fake member API on 127.0.0.1: the chat engine's fixture (home,
// account store, chat cache) with a session over a real general box in a temporary folder. `restart()`
// is a new process on the same home, box and server.

#include "../secure_messaging/sm_fixture.h"
#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "kit/task_outcome.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_local_storage/ql_local_storage.h"
#include "ql_ui_toolkit/toast.h"

#include <QTemporaryDir>

namespace ql::test {

struct HomeFixture {
    HomeFixture()
    {
        server.start();
        boxStore.setFolder(boxFolder.path());
        sm = std::make_unique<SmFixture>(&server);
        sm->signIn(QStringLiteral("acc-1"), "1");
        restart();
        toastConnection = QObject::connect(&ui::Toast::instance(), &ui::Toast::showRequested,
                                           [this](const QString& text, const QColor&) { toasts.append(text); });
    }

    ~HomeFixture()
    {
        QObject::disconnect(toastConnection);
        subscriptions.clear();
        sm->container.reset();
        storage.reset();
        box.reset();
        boxStore.closeAll();
    }

    /// A new container (the next start) over the same home, box and server.
    void restart()
    {
        subscriptions.clear();
        sm->container.reset();
        storage.reset();
        box.reset();
        boxStore.closeAll();
        box = boxStore.open(KeyValueStorage::boxName(), std::make_shared<const BoxCipher>(QByteArray(32, 'k')));
        storage = std::make_shared<KeyValueStorage>(box);
        sm->extraOverrides = {
            session::keyValueStorageProvider.overrideWith([this](Ref&) { return storage; }),
            session::sessionManagerProvider.overrideWith(
                [this](Ref ref) -> QCoro::Task<std::shared_ptr<session::SessionManager>> {
                    co_return std::make_shared<session::SessionManager>(ref, storage, localStorage);
                }),
        };
        sm->start();
        run(container().read(device_management::deviceManagementProvider)->configureDeviceManagement());
        sm->initialize();
        run(container().future(session::sessionManagerProvider));
    }

    ProviderContainer& container() { return *sm->container; }
    std::shared_ptr<session::SessionManager> session() { return container().read(session::sessionManagerChangeNotifierProvider); }

    /// Keeps a provider alive, as a screen watching it does, until the next restart.
    template<typename P>
    void watch(const P& provider)
    {
        subscriptions.push_back(container().listen(provider, [](const auto&, const auto&) {}));
    }

    QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : server.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    FakeApiServer server;
    std::unique_ptr<SmFixture> sm;
    QTemporaryDir boxFolder;
    BoxStore boxStore;
    std::shared_ptr<Box> box;
    std::shared_ptr<KeyValueStorage> storage;
    QLLocalStorage localStorage;
    std::vector<Subscription> subscriptions;
    QStringList toasts;
    QMetaObject::Connection toastConnection;
};

} // namespace ql::test
