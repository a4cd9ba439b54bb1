#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_rest_api/models/body/ql_chat_bodies.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_rest_api/models/responses/ql_paginated_dto.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace ql {
class QLChatL10n;
}

namespace ql::rest {
class QLInterceptor;
}

namespace ql::sm {

class QLSecureMessagingCache;
class QLChatSession;

/// A joined chat: the conversation the facade built and cached, and the server's reply.
struct QLJoinResult {
    QLConversation conversation;
    rest::QLJoinChatDto reply;
};

/// The organisation's contacts as `getAllChatContacts` loaded them.
struct QLChatContacts {
    QList<rest::QLContact> active;
    QList<rest::QLContact> inactive;
};

/// The secure-messaging engine's entry for the rest of the app: initialises the request interceptor
/// (the account store) and the chat cache, fetches the organisation settings, registers this device
/// for chat, joins, lists, creates, renames and leaves chats, loads the organisation's contacts and
/// signs an account out. Server calls read their API object at the time of the call, so a new
/// member-API address reaches the next call.
class QLSecureMessaging {
public:
    static QString logTag() { return QStringLiteral("QLSecureMessaging"); }

    QLSecureMessaging(Ref ref, std::shared_ptr<rest::QLInterceptor> interceptor, std::shared_ptr<QLSecureMessagingCache> cache);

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

    /// Ends the signed-in member's chat work at once: the chat session (the facade's operations begun in
    /// it stop at their next resumption) and the publish/subscribe side (subscriptions, catch-ups,
    /// requests under way and their retries). The sign-out begins with it.
    void endChatWork();

    /// Ends the chat work begun since the sign-out began, then drops every chat state and the member's
    /// chat user, so they are built anew for the next account.
    void invalidateChatStateProviders();

    // Chats

    /// Joins the chat (PUT "/chats/<context string>") with this device's key and caches the
    /// conversation. Fails with "No org id", "No accountId" or "Please register the device." before
    /// sending anything.
    QCoro::Task<QLJoinResult> joinChat(QString channelName, QString contextString);
    /// One page of the member's chats (50 a page); the page's chats are cached with the account's ids.
    QCoro::Task<rest::QLPaginatedDto<rest::QLChatInfoDto>> getChats(int page = 1);
    /// Every page of chats, one after the other (a failing page after the first is logged and skipped),
    /// then subscribes their channels and starts their histories. Only when every page arrived are
    /// cached chats the server no longer lists unsubscribed and deleted.
    QCoro::Task<QList<QLConversation>> getAllChats();
    /// The organisation's contacts: page 1 changed since the last full fetch, then the other pages five
    /// at a time, all asked with page 1's "since"; saved in page order.
    QCoro::Task<QLChatContacts> getAllChatContacts();
    /// One contact from the server, saved; a 400 gives the inactive placeholder (not saved).
    QCoro::Task<rest::QLContact> getChatContactDetail(QString contactId);
    /// Creates a directory chat (an empty name becomes "Chat with" the known first names), waits 5 s on
    /// the app clock, then joins, subscribes and fetches it; none when the reply has no context string
    /// or the join fails.
    QCoro::Task<std::optional<QLConversation>> createDirectoryChat(QList<qint64> contactIds, QString name,
                                                                   std::shared_ptr<const QLChatL10n> texts);
    QCoro::Task<rest::QLCreateChatInvite> patchChatInvites(QLConversation conversation, QList<qint64> contactIds);
    /// Renames the chat (only "channelName" is sent) and the cached conversation.
    QCoro::Task<rest::QLPatchChatName> patchChatName(QString newName, QString contextString);
    /// Leaves the chat: server first, then (when cached) unsubscribe, push channel removed, chat deleted.
    QCoro::Task<qint64> leaveChat(QString contextString);
    QCoro::Task<QList<rest::QLMessageReceiptDto>> getMessageReceipts(QString messageId);
    /// Marks an incident chat closed (stored) when its incident has a closed date.
    QCoro::Task<void> getIncidentDetailForConversation(QLConversation conversation);

    /// Rebuilds every member's away status from the organisation channel's whole history: the newest
    /// away record of each sender sets that contact's values (the member's own also the cache's), then
    /// all of them are saved. Failures are logged and reach the caller.
    QCoro::Task<void> handleAwayMessageHistory();

    // Lifecycle

    /// Nobody signed in: nothing. Resumed: every chat channel subscribed again; paused: the time kept
    /// and every subscription ended; other states are only logged.
    QCoro::Task<void> didChangeAppLifecycleState(AppLifecycleState state);
    /// The application came to the foreground: with a chat device record held, resubscribes the
    /// organisation channel (from the last pause) and every cached chat, catching each up.
    QCoro::Task<void> onAppResumed();
    /// The application went to the background: remembers the time (the organisation channel's next
    /// start) and ends every subscription.
    QCoro::Task<void> onAppPaused();

private:
    /// Asked by the facade's coroutines after each suspension: once the facade's build is disposed (its
    /// container went), the facade and what it read from the container (the clock, the cache's
    /// neighbours) may be gone; once the chat session the operation began in has ended (sign-out), its
    /// result belongs to nobody. Holds a copy of the facade's ref, so it outlives the facade.
    class Alive {
    public:
        Alive(Ref ref, std::shared_ptr<const QLChatSession> session) : m_ref(std::move(ref)), m_session(std::move(session)) {}
        /// Throws StateError when the facade is gone or the session ended, before the coroutine touches
        /// anything of it.
        void check() const;

    private:
        Ref m_ref;
        std::shared_ptr<const QLChatSession> m_session;
    };
    /// Copied into a coroutine's frame before its first suspension; bound to the current chat session.
    Alive aliveGuard() const;
    /// The same for work that outlives a member's session (initialising, signing out).
    Alive facadeGuard() const { return Alive(m_ref, nullptr); }

    QCoro::Task<void> runInitialize();
    /// Ends the current chat session; the next operation begins a new one.
    void endChatSession();

    Ref m_ref;
    std::shared_ptr<QLSecureMessagingCache> m_cache;
    std::shared_ptr<rest::QLInterceptor> m_interceptor;
    bool m_initialized = false;
    bool m_interceptorReady = false;
    SingleFlight<void> m_initializing;
};

/// The chat facade: a new, uninitialised one whenever the interceptor or the cache is rebuilt.
extern const Provider<std::shared_ptr<QLSecureMessaging>> qlSecureMessagingProvider;

/// Installs the native chat channel when the facade initialises. The chat navigation library gives the
/// real one (`secureMessagingChannelInstaller`, set at start-up); by default nothing is installed.
using QLNativeChannelInstaller = std::function<void(Ref)>;
extern const Provider<std::shared_ptr<const QLNativeChannelInstaller>> qlNativeChatChannelInstallerProvider;

} // namespace ql::sm
