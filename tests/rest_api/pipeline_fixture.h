#pragma once

// A member-API pipeline against fake servers on 127.0.0.1: a temporary home, in-memory preferences and
// secure store, the account store initialised, and a fake clock for the refresh's back-off.

#include "account_fixtures.h"
#include "kernel/providers/provider_container.h"
#include "kit/fake_api_server.h"
#include "kit/fake_clock.h"
#include "kit/scoped_hosts_file.h"
#include "kit/temp_home.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "rest_test_support.h"

#include <memory>

namespace ql::test {

struct PipelineFixture {
    /// `eu` answers region eu when given, else `us` answers both. `extra` overrides more providers of the
    /// container (the features' neighbours).
    explicit PipelineFixture(FakeApiServer& us, FakeApiServer* eu = nullptr, rest::HttpClientOptions client = {},
                             std::vector<Override> extra = {})
        : hosts(eu ? std::make_unique<ScopedHostsFile>(us, *eu) : std::make_unique<ScopedHostsFile>(us))
    {
        Preferences::setShared(&preferences);
        clock.setAutoAdvance(true);
        auto store = std::make_shared<MemorySecureStore>();
        std::vector<Override> overrides {
            rest::databaseProvider.overrideWithValue(std::make_shared<rest::QlDatabaseIoImp>(store)),
            rest::qlInterceptorProvider.overrideWith([this](Ref& ref) {
                return std::make_shared<rest::QLInterceptor>(ref, ref.watch(rest::qlInterceptorCacheProvider), clock, random);
            }),
            rest::qlHttpClientProvider.overrideWith([client](Ref& ref) { return rest::buildQlHttpClient(ref, client); }),
        };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        interceptor = container->read(rest::qlInterceptorProvider);
        run(interceptor->initialize());
    }

    ~PipelineFixture()
    {
        container.reset();
        Preferences::setShared(nullptr);
    }

    std::shared_ptr<rest::QLInterceptorCache> cache() const { return interceptor->cache(); }
    std::shared_ptr<rest::QLHttpClient> client() const { return container->read(rest::qlHttpClientProvider); }

    TempHome home;
    std::unique_ptr<ScopedHostsFile> hosts;
    Preferences preferences;
    FakeClock clock;
    FixedRandomSource random {{0.5}};
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<rest::QLInterceptor> interceptor;
};

/// Fake member APIs for the regions us and eu and a pipeline pointed at them, made afresh for each test:
/// start() in init(), stop() in cleanup().
struct TwoRegionApis {
    /// False when a server cannot listen.
    bool start()
    {
        us = std::make_unique<FakeApiServer>();
        eu = std::make_unique<FakeApiServer>();
        if (us->start() == 0 || eu->start() == 0)
            return false;
        fixture = std::make_unique<PipelineFixture>(*us, eu.get());
        return true;
    }

    void stop()
    {
        fixture.reset();
        us.reset();
        eu.reset();
    }

    std::unique_ptr<FakeApiServer> us;
    std::unique_ptr<FakeApiServer> eu;
    std::unique_ptr<PipelineFixture> fixture;
};

/// The recorded requests whose decoded path is `path`.
inline QList<RecordedRequest> requestsTo(const FakeApiServer& server, const QString& path)
{
    QList<RecordedRequest> found;
    for (const RecordedRequest& request : server.requests()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

} // namespace ql::test
