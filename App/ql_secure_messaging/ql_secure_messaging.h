#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::rest {
class QLInterceptor;
}

namespace ql::sm {

class QLSecureMessagingCache;

/// The secure-messaging engine's entry for the rest of the app: initialises the request interceptor
/// (the account store) and the chat cache, fetches the organisation settings, registers this device
/// for chat and signs an account out. Server calls read their API object at the time of the call, so
/// a new member-API address reaches the next call.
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

    /// The signed-in account's organisation settings (POST "/organizations/settings"); their chat
    /// switches are kept in the chat cache. Failures reach the caller unlogged.
    QCoro::Task<rest::QLOrganizationSettingsDto> getOrgSettings();

    /// Registers this device for chat under the member API's device id (PUT
    /// "/secure-chats/devices/<id>", the id as one percent-encoded segment) with the device's public
    /// key (made on first use), keeps the reply as the chat device record and refreshes the
    /// publish/subscribe key sets. Failures reach the caller unlogged.
    QCoro::Task<rest::QLRegisterChatDeviceDto> registerDevice(QString deviceId);

    /// Signs the stored account `individualAccountId` (none: the current account) out: ends every
    /// chat subscription (not waited for) and sends DELETE "/authorizations/logout" with that
    /// account's token, also when another account is current. Whatever the server answers, then
    /// empties the chat cache, strips that account's authorization if its record is still stored,
    /// raises the logged-out flag and drops the chat states. A failed request is logged ("logout")
    /// and passed on after the clean-up.
    QCoro::Task<void> logout(std::optional<QString> individualAccountId);

    /// Drops every chat state and the member's chat user, so they are built anew for the next account.
    void invalidateChatStateProviders();

    /// The application came to the foreground: with a chat device record held, resubscribes the
    /// organisation channel (from the last pause) and every cached chat, catching each up.
    QCoro::Task<void> onAppResumed();
    /// The application went to the background: remembers the time (the organisation channel's next
    /// start) and ends every subscription.
    QCoro::Task<void> onAppPaused();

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
