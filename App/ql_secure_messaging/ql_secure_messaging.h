#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::rest {
class QLInterceptor;
}

namespace ql::sm {

class QLSecureMessagingCache;

/// The secure-messaging engine's entry for the rest of the app: initialises the request interceptor
/// (the account store) and the chat cache.
class QLSecureMessaging {
public:
    static QString logTag() { return QStringLiteral("QLSecureMessaging"); }

    QLSecureMessaging(Ref ref, std::shared_ptr<rest::QLInterceptor> interceptor,
                      std::shared_ptr<QLSecureMessagingCache> cache);

    /// Loads the account store (once) and then the chat cache; done once both have completed.
    /// Overlapping calls share one run; a call after a run that stopped early goes on from there.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

    const std::shared_ptr<QLSecureMessagingCache>& cache() const { return m_cache; }

private:
    QCoro::Task<void> runInitialize();

    Ref m_ref;
    std::shared_ptr<QLSecureMessagingCache> m_cache;
    std::shared_ptr<rest::QLInterceptor> m_interceptor;
    bool m_initialized = false;
    bool m_interceptorReady = false;
    SingleFlight<void> m_initializing;
};

/// The chat facade: a new, uninitialised one whenever the interceptor or the cache is rebuilt.
extern const Provider<std::shared_ptr<QLSecureMessaging>> qlSecureMessagingProvider;

} // namespace ql::sm
