#pragma once

// The scheduling notifiers over the real member-API pipeline against the fake server on 127.0.0.1, a
// real general box in a temporary folder, a session over that box (organisation names), and a fake
// clock for "now", the debounce and DateUtil. Toasts and log lines are recorded.

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/utils/date_util.h"
#include "kernel/clock_provider.h"
#include "kit/capture_sink.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_local_storage/ql_local_storage.h"
#include "ql_logging/ql_logger.h"
#include "ql_ui_toolkit/toast.h"
#include "rest_api/pipeline_fixture.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace ql::test {

inline const QByteArray kApi = QByteArrayLiteral("/api/v2/scheduling");

/// One toast as shown: its text and whether it was an error.
struct ShownToast {
    QString text;
    bool error = false;
};

struct SchedulingFixture {
    explicit SchedulingFixture(QDateTime now = QDateTime(QDate(2025, 3, 15), QTime(12, 0)), std::vector<Override> extra = {})
        : clock(std::move(now))
    {
        boxStore.setFolder(boxFolder.path());
        openStorage();
        DateUtil::setClock(&clock);
        api.start();
        std::vector<Override> all = overrides();
        all.insert(all.end(), extra.begin(), extra.end());
        pipeline = std::make_unique<PipelineFixture>(api, nullptr, rest::HttpClientOptions {}, std::move(all));
        toastConnection = QObject::connect(&ui::Toast::instance(), &ui::Toast::showRequested,
                                           [this](const QString& text, const QColor& background) {
                                               toasts.append({text, background == QColor::fromRgba(0xFFB3261E)});
                                           });
    }

    ~SchedulingFixture()
    {
        subscriptions.clear();
        QObject::disconnect(toastConnection);
        pipeline.reset();
        DateUtil::setClock(nullptr);
        storage.reset();
        box.reset();
        boxStore.closeAll();
    }

    ProviderContainer& container() { return *pipeline->container; }

    /// Keeps an auto-disposing provider alive, as a screen watching it does, until the fixture goes.
    template<typename P>
    void watch(const P& provider)
    {
        subscriptions.push_back(container().listen(provider, [](const auto&, const auto&) {}));
    }

    /// The providers a scheduling container overrides: clock, storage and session.
    std::vector<Override> overrides()
    {
        return {
            clockProvider.overrideWithValue(&clock),
            session::keyValueStorageProvider.overrideWith([this](Ref&) { return storage; }),
            session::sessionManagerProvider.overrideWith(
                [this](Ref ref) -> QCoro::Task<std::shared_ptr<session::SessionManager>> {
                    co_return std::make_shared<session::SessionManager>(ref, storage, localStorage);
                }),
        };
    }

    /// Closes the general box and opens it again from its file.
    void reopenStorage()
    {
        storage.reset();
        box.reset();
        boxStore.closeAll();
        openStorage();
    }

    /// Stores the organisation names the session looks up.
    void storeOrganizations(const QList<std::pair<qint64, QString>>& organizations)
    {
        KeyValueStorage::Json map = KeyValueStorage::Json::object();
        for (const auto& [id, name] : organizations)
            map[std::to_string(id)] = {{"id", id}, {"name", name.toStdString()}};
        run(storage->putMap(QStringLiteral("simple_org_info_map"), map));
    }

    QStringList toastTexts() const
    {
        QStringList texts;
        for (const ShownToast& toast : toasts)
            texts.append(toast.text);
        return texts;
    }

    QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : api.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    FakeClock clock;
    QTemporaryDir boxFolder;
    BoxStore boxStore;
    std::shared_ptr<Box> box;
    std::shared_ptr<KeyValueStorage> storage;
    QLLocalStorage localStorage;
    FakeApiServer api;
    std::unique_ptr<PipelineFixture> pipeline;
    QList<ShownToast> toasts;
    QMetaObject::Connection toastConnection;
    std::vector<Subscription> subscriptions;

private:
    void openStorage()
    {
        box = boxStore.open(KeyValueStorage::boxName(), std::make_shared<const BoxCipher>(QByteArray(32, 'k')));
        storage = std::make_shared<KeyValueStorage>(box);
    }
};

/// Installs a capturing log sink for the whole test run.
inline std::shared_ptr<CaptureSink> captureLogs()
{
    auto sink = std::make_shared<CaptureSink>();
    QLLogger::initialize({sink});
    return sink;
}

} // namespace ql::test
