/*
 * Brings the chat engine up and follows the application between foreground and background.
 * Initialising loads the account store and then the chat cache, and overlapping callers share that
 * run. The lifecycle calls do nothing until the cache is initialised and holds a device record.
 * Initialising and pausing take an Alive guard before their first wait and ask it after each one,
 * before members are touched again.
 */
#include "ql_secure_messaging/ql_secure_messaging.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

using namespace Qt::StringLiterals;

namespace ql::sm {

const Provider<std::shared_ptr<QLSecureMessaging>> qlSecureMessagingProvider("qlSecureMessagingProvider", [](Ref& ref) {
    return std::make_shared<QLSecureMessaging>(ref, ref.watch(rest::qlInterceptorProvider),
                                               ref.watch(qlSecureMessagingCacheProvider));
});

const Provider<std::shared_ptr<const QLNativeChannelInstaller>>
    qlNativeChatChannelInstallerProvider("qlNativeChatChannelInstallerProvider",
                                         [](Ref&) { return std::shared_ptr<const QLNativeChannelInstaller>(); });

QLSecureMessaging::QLSecureMessaging(Ref ref, std::shared_ptr<rest::QLInterceptor> interceptor,
                                     std::shared_ptr<QLSecureMessagingCache> cache)
    : m_ref(std::move(ref)), m_cache(std::move(cache)), m_interceptor(std::move(interceptor))
{
}

void QLSecureMessaging::Alive::check() const
{
    // Disposal is tested before the session, so a facade that is gone is reported as that even
    // when its session ended too. A null session, as facadeGuard gives, skips the second test.
    if (!m_ref.mounted())
        throw StateError("The chat facade was disposed while one of its operations was waiting");
    if (m_session && m_session->hasEnded())
        throw QLChatSessionEnded("The chat session ended (sign-out) while one of its operations was waiting");
}

QLSecureMessaging::Alive QLSecureMessaging::aliveGuard() const
{
    return Alive(m_ref, m_ref.read(qlChatSessionProvider));
}

QCoro::Task<void> QLSecureMessaging::initialize()
{
    if (m_initialized)
        co_return;
    SingleFlight<void>::Start start = [this] { return runInitialize(); };
    co_await m_initializing.run(std::move(start));
}

QCoro::Task<void> QLSecureMessaging::runInitialize()
{
    if (m_initialized)
        co_return;
    const Alive alive = facadeGuard();
    if (const auto install = m_ref.read(qlNativeChatChannelInstallerProvider))
        (*install)(m_ref);
    // The account store opens its database: once per process, like the chat cache's.
    if (!m_interceptorReady) {
        co_await m_interceptor->initialize();
        alive.check();
        // Set only once the load has succeeded, so a failed load is tried again by the next call
        // and a completed one is not repeated.
        m_interceptorReady = true;
    }
    co_await m_cache->initialize();
    alive.check();
    // The cache can return without being initialised, when a stored account has no organisation
    // id. The flag then stays false and the next call runs again.
    m_initialized = m_cache->isInitialized();
}

QCoro::Task<void> QLSecureMessaging::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (!m_interceptor->cache()->currentAccount().authorization)
        co_return;
    if (state == AppLifecycleState::resumed) {
        co_await onAppResumed();
        rest::Log::d(logTag(), u"resubscribing chat channels."_s);
    } else if (state == AppLifecycleState::paused) {
        co_await onAppPaused();
        rest::Log::d(logTag(), u"unsubscribing chat channels."_s);
    }
    rest::Log::d(logTag(), u"didChangeAppLifecycleState: "_s + lifecycleStateText(state));
}

QCoro::Task<void> QLSecureMessaging::onAppResumed()
{
    if (!m_cache->isInitialized() || !m_cache->device())
        co_return;
    try {
        co_await m_ref.read(qlPubNubServiceProvider)->subscribeAll();
    } catch (...) {
        // A failed resubscription ends here, so the lifecycle call still completes. A failure
        // while pausing reaches the caller.
        rest::Log::e(logTag(), u"subscribeAll"_s, std::current_exception());
    }
}

QCoro::Task<void> QLSecureMessaging::onAppPaused()
{
    if (!m_cache->isInitialized() || !m_cache->device())
        co_return;
    const Alive alive = aliveGuard();
    co_await m_cache->setAppPausedTime();
    alive.check();
    m_ref.read(qlPubNubServiceProvider)->unsubscribeAll();
}

} // namespace ql::sm
