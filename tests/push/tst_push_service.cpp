#include "core/services/firebase_messaging_service.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "platform/push/fake_push_client.h"
#include "platform/push/installation_push_client.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_logging/log.h"
#include "ql_logging/ql_logger.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using ql::FakePushClient;
using ql::InstallationPushClient;
using ql::MemorySecureStore;
using ql::test::run;

class TestPushService : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<ql::test::CaptureSink> m_sink;

private slots:
    void init()
    {
        ql::QLLogger::resetForTesting();
        m_sink = std::make_shared<ql::test::CaptureSink>();
        ql::QLLogger::initialize({m_sink});
    }

    void tokenIsMadeOnceAndKeptInItsOwnEntry()
    {
        auto store = std::make_shared<MemorySecureStore>();
        store->setEntries({{u"deviceToken"_s, u"server-side"_s}});
        InstallationPushClient client(store);

        const QString token = run(client.getToken());
        QCOMPARE(token.size(), 43);
        QCOMPARE(store->entries().value(InstallationPushClient::tokenKey()), token);
        QCOMPARE(store->entries().value(u"deviceToken"_s), u"server-side"_s);
        QCOMPARE(run(client.getToken()), token);

        // A second client (the next start) reads the same token back.
        InstallationPushClient later(store);
        QCOMPARE(run(later.getToken()), token);
        QCOMPARE(store->writeCount(), 1);
        QVERIFY(!ql::Log::redact(u"token "_s + token).contains(token));
    }

    void concurrentFirstRequestsShareOneToken()
    {
        auto store = std::make_shared<MemorySecureStore>();
        InstallationPushClient client(store);
        const auto first = ql::test::observe(client.getToken());
        const auto second = ql::test::observe(client.getToken());
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));
        QVERIFY(first->value && second->value);
        QCOMPARE(*first->value, *second->value);
        QCOMPARE(store->writeCount(), 1);
    }

    void unregisterDeletesTheTokenAndTheNextRequestMakesANewOne()
    {
        auto store = std::make_shared<MemorySecureStore>();
        store->setEntries({{u"pushConfiguration"_s, u"{}"_s}});
        InstallationPushClient client(store);
        const QString token = run(client.getToken());
        run(client.deleteToken());
        QVERIFY(!store->entries().contains(InstallationPushClient::tokenKey()));
        QVERIFY(store->entries().contains(u"pushConfiguration"_s));

        const QString next = run(client.getToken());
        QVERIFY(next != token);
        QCOMPARE(store->entries().value(InstallationPushClient::tokenKey()), next);
    }

    void secureStoreFailuresReachTheCaller()
    {
        auto store = std::make_shared<MemorySecureStore>();
        store->failOn(MemorySecureStore::Operation::Write, InstallationPushClient::tokenKey());
        InstallationPushClient client(store);
        const auto outcome = ql::test::runToEnd(client.getToken());
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        QVERIFY(!store->entries().contains(InstallationPushClient::tokenKey()));

        store->clearFailures();
        store->failOn(MemorySecureStore::Operation::Remove, InstallationPushClient::tokenKey());
        const auto removal = ql::test::runToEnd(client.deleteToken());
        QVERIFY(removal->failure);
    }

    void serviceProviderInitialisesWithTheFlavourAndUnregisters()
    {
        auto fake = std::make_shared<FakePushClient>(u"push-1"_s);
        ql::ProviderContainer container({ql::pushClientProvider.overrideWithValue(fake)});
        const auto service = run(container.future(ql::firebaseMessagingServiceProvider));
        QVERIFY(service->topics().isEmpty());
        QCOMPARE(service->flavor(), std::optional(ql::AppFlavor::prod));
        QCOMPARE(run(service->getToken()), u"push-1"_s);

        run(service->unregisterNotifications());
        QCOMPARE(fake->deletions(), 1);
        QVERIFY(fake->isDeleted());
        QCOMPARE(m_sink->lines(), QStringList {u"DEBUG [FirebaseMessagingService]  Unregistering from FCM notifications"_s});
    }

    void unregisterFailureReachesTheCallerAfterTheLine()
    {
        auto fake = std::make_shared<FakePushClient>();
        fake->failDeletion(std::make_exception_ptr(ql::Exception("push service unreachable")));
        ql::ProviderContainer container({ql::pushClientProvider.overrideWithValue(fake)});
        const auto service = run(container.future(ql::firebaseMessagingServiceProvider));
        const auto outcome = ql::test::runToEnd(service->unregisterNotifications());
        QVERIFY(outcome->failure);
        QVERIFY(outcome->failureText().contains(u"push service unreachable"_s));
        QCOMPARE(m_sink->lines().size(), 1);
        QVERIFY(!fake->isDeleted());
    }
};

QTEST_GUILESS_MAIN(TestPushService)
#include "tst_push_service.moc"
