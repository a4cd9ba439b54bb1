#include "ql_secure_messaging/state/ql_chat_state.h"

#include "kernel/async/retry.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "platform/connectivity/connectivity.h"
#include "ql_rest_api/api/ql_secure_messaging_api.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

using ConversationList = QList<QLConversation>;

/// The keys of the family members made so far, so that sign-out can invalidate each family whole.
struct ChatStateKeys {
    QSet<QString> unread;
    QSet<QString> lastTimes;
    QSet<QString> directory;
    bool chatList = false;
};

const Provider<std::shared_ptr<ChatStateKeys>> chatStateKeysProvider("chatStateKeysProvider",
                                                                     [](Ref&) { return std::make_shared<ChatStateKeys>(); });

std::exception_ptr notConnected()
{
    return std::make_exception_ptr(rest::NotConnectedException(u"Network not available"_s, -1));
}

/// The connectivity state's value; unknown (loading or failed) counts as connected.
bool connectedNow(const Ref& ref)
{
    const AsyncValue<bool> value = ref.read(qLConnectivityStateProvider);
    return !value.hasValue() || *value.valueOrNull();
}

bool isDecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    bool ok = false;
    text.toLongLong(&ok);
    return ok && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || c == u'-'; });
}

bool sameContactId(const QString& a, const QString& b)
{
    if (isDecimal(a) && isDecimal(b))
        return a.toLongLong() == b.toLongLong();
    return a == b;
}

QCoro::Task<void> logOrgSettings(std::shared_ptr<QLSecureMessaging> facade)
{
    std::exception_ptr failure;
    try {
        co_await facade->getOrgSettings();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isChatSessionEnded(failure))
        co_return;
    if (failure)
        rest::Log::e(QLAllUnreadMessageState::logTag(), u"getOrgSettings"_s, failure);
    else
        rest::Log::i(QLAllUnreadMessageState::logTag(), u"getOrgSettings successful"_s);
}

QCoro::Task<void> logAwayHistory(std::shared_ptr<QLSecureMessaging> facade)
{
    std::exception_ptr failure;
    try {
        co_await facade->handleAwayMessageHistory();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isChatSessionEnded(failure))
        co_return;
    if (failure)
        rest::Log::e(QLAllUnreadMessageState::logTag(), u"handleAwayMessageHistory"_s, failure);
    else
        rest::Log::i(QLAllUnreadMessageState::logTag(), u"handleAwayMessageHistory successful"_s);
}

QCoro::Task<void> upsertLater(std::shared_ptr<QLSecureMessagingCache> cache, QLConversation conversation)
{
    co_await cache->upsertChat(std::move(conversation));
}

template<typename N>
QCoro::Task<void> runBuildOf(std::shared_ptr<N> notifier)
{
    try {
        co_await notifier->build();
    } catch (...) {
        // Published as the error state.
    }
}

} // namespace

bool isConnectionFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::NotConnectedException&) {
        return true;
    } catch (const rest::HttpFailure& http) {
        return http.kind() == rest::HttpFailureKind::connectionError;
    } catch (...) {
        return false;
    }
}

QList<rest::QLChatType> chatTypesOf(const ChatSegmentSet& segments)
{
    QList<rest::QLChatType> types;
    if (segments.contains(ChatSegments::calls)) {
        types.append(rest::QLChatType::video);
        types.append(rest::QLChatType::audio);
    }
    if (segments.contains(ChatSegments::incidents))
        types.append(rest::QLChatType::incident);
    if (segments.contains(ChatSegments::chats))
        types.append(rest::QLChatType::directory);
    return types;
}

// Chat list

const NotifierProvider<QLChatListContentState> qLChatListContentStateProvider("qLChatListContentStateProvider", [](Ref& ref) {
    ref.read(chatStateKeysProvider)->chatList = true;
    auto state = std::make_shared<QLChatListContentState>(ref);
    std::weak_ptr<QLChatListContentState> weak = state;
    ref.listen(qLConnectivityStateProvider, [weak](const std::optional<AsyncValue<bool>>&, const AsyncValue<bool>&) {
        if (auto live = weak.lock(); live && live->mounted())
            spawn(runBuildOf(live));
    });
    spawn(runBuildOf(state));
    return state;
});

QLChatListContentState::QLChatListContentState(Ref ref) : Notifier(AsyncValue<ConversationList>::loading()), m_ref(std::move(ref))
{
}

void QLChatListContentState::publish(AsyncValue<ConversationList> next)
{
    if (!mounted())
        return;
    if (const ConversationList* list = next.valueOrNull())
        m_published = *list;
    setState(std::move(next));
}

std::optional<ConversationList> QLChatListContentState::publishedList() const
{
    return m_published;
}

QCoro::Task<ConversationList> QLChatListContentState::build()
{
    SingleFlight<ConversationList>::Start start = [self = shared_from_this()] { return self->runBuild(); };
    co_return co_await m_building.run(std::move(start));
}

QCoro::Task<ConversationList> QLChatListContentState::future()
{
    if (m_building.isRunning())
        co_return co_await build();
    if (state().hasError())
        std::rethrow_exception(state().error());
    if (m_published)
        co_return ConversationList(*m_published);
    co_return co_await build();
}

QCoro::Task<ConversationList> QLChatListContentState::runBuild()
{
    const auto self = shared_from_this();
    publish(AsyncValue<ConversationList>::loading());
    const bool connected = connectedNow(m_ref);
    const std::optional<ConversationList> shown = publishedList();
    if (connected && (!shown || shown->isEmpty())) {
        m_fetching = true;
        const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
        RetryOptions options;
        options.maxAttempts = 3;
        options.clock = *m_ref.read(clockProvider);
        // A disposed state does not try again: the wait would use the clock of a container that may be gone.
        options.retryIf = [ref = m_ref](const std::exception_ptr&) { return ref.mounted(); };
        options.onRetry = [](const std::exception_ptr& failure) {
            rest::Log::e(logTag(), u"Error getting all chats, retrying.. "_s, failure);
        };
        std::function<QCoro::Task<ConversationList>()> attempt = [facade] { return facade->getAllChats(); };
        std::exception_ptr failure;
        ConversationList chats;
        try {
            chats = co_await retry<ConversationList>(attempt, options);
        } catch (...) {
            failure = std::current_exception();
        }
        m_fetching = false;
        if (failure) {
            publish(AsyncValue<ConversationList>::error(failure));
            std::rethrow_exception(failure);
        }
        m_all = chats;
        co_return filterFor(m_segments);
    }
    if (shown) {
        publish(AsyncValue<ConversationList>::data(*shown));
        co_return *shown;
    }
    const std::exception_ptr failure = notConnected();
    rest::Log::e(logTag(), u"Error building state, state is null. isConnected: "_s + (connected ? u"true"_s : u"false"_s),
                 failure);
    publish(AsyncValue<ConversationList>::error(failure));
    std::rethrow_exception(failure);
}

ConversationList QLChatListContentState::filterFor(ChatSegmentSet segments)
{
    m_segments = std::move(segments);
    if (m_fetching)
        return {};
    publish(AsyncValue<ConversationList>::loading());
    if (m_all.isEmpty()) {
        publish(AsyncValue<ConversationList>::data({}));
        return {};
    }
    const QList<rest::QLChatType> types = chatTypesOf(m_segments);
    ConversationList filtered;
    for (const QLConversation& conversation : m_all) {
        if (types.contains(conversation.dto.chatType))
            filtered.append(conversation);
    }
    publish(AsyncValue<ConversationList>::data(filtered));
    return filtered;
}

void QLChatListContentState::addChat(QLConversation conversation)
{
    for (const QLConversation& listed : m_all) {
        if (listed.dto.channel == conversation.dto.channel || listed.dto.contextString == conversation.dto.contextString)
            return;
    }
    m_all.prepend(std::move(conversation));
    filterFor(m_segments);
}

bool QLChatListContentState::sortByLastMessageTimestamp(const QLConversation& a, const QLConversation& b) const
{
    const auto timeOf = [this](const QLConversation& conversation) -> qint64 {
        const std::optional<QDateTime> time = m_ref.read(QLChatLastMessageTimestampStateFamily(conversation.dto.channel));
        return time ? time->toMSecsSinceEpoch() : 0;
    };
    return timeOf(a) > timeOf(b);
}

void QLChatListContentState::reorder()
{
    if (!m_published)
        return;
    ConversationList sorted = *m_published;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [this](const QLConversation& a, const QLConversation& b) { return sortByLastMessageTimestamp(a, b); });
    publish(AsyncValue<ConversationList>::data(sorted));
}

QCoro::Task<void> QLChatListContentState::refresh()
{
    const auto self = shared_from_this();
    const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
    const ConversationList chats = co_await facade->getAllChats();
    if (!mounted())
        co_return;
    m_all = chats;
    filterFor(m_segments);
}

void QLChatListContentState::leaveChat(const QLConversation& conversation)
{
    const QString& contextString = conversation.dto.contextString;
    const auto sameChat = [&contextString](const QLConversation& listed) { return listed.dto.contextString == contextString; };
    if (m_published && !m_published->isEmpty()) {
        ConversationList shown = *m_published;
        shown.removeIf(sameChat);
        publish(AsyncValue<ConversationList>::data(shown));
        m_all.removeIf(sameChat);
    }
}

void QLChatListContentState::logout()
{
    m_all.clear();
    publish(AsyncValue<ConversationList>::data({}));
    m_ref.invalidate(qLChatListContentStateProvider);
}

// All unread ids: the chat start-up

const NotifierProvider<QLAllUnreadMessageState> qLAllUnreadMessageStateProvider("qLAllUnreadMessageStateProvider", [](Ref& ref) {
    auto state = std::make_shared<QLAllUnreadMessageState>(ref);
    std::weak_ptr<QLAllUnreadMessageState> weak = state;
    ref.listen(qLConnectivityStateProvider, [weak](const std::optional<AsyncValue<bool>>&, const AsyncValue<bool>&) {
        if (auto live = weak.lock(); live && live->mounted())
            spawn(runBuildOf(live));
    });
    spawn(runBuildOf(state));
    return state;
});

QLAllUnreadMessageState::QLAllUnreadMessageState(Ref ref) : Notifier(AsyncValue<QSet<QString>>::loading()), m_ref(std::move(ref))
{
}

void QLAllUnreadMessageState::publish(AsyncValue<QSet<QString>> next)
{
    if (mounted())
        setState(std::move(next));
}

QCoro::Task<QSet<QString>> QLAllUnreadMessageState::build()
{
    SingleFlight<QSet<QString>>::Start start = [self = shared_from_this()] { return self->runAndKeep(); };
    co_return co_await m_building.run(std::move(start));
}

QCoro::Task<QSet<QString>> QLAllUnreadMessageState::runAndKeep()
{
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const QSet<QString> ids = co_await runBuild();
        m_result = ids;
        m_failure = nullptr;
        co_return ids;
    } catch (...) {
        failure = std::current_exception();
    }
    m_result.reset();
    m_failure = failure;
    std::rethrow_exception(failure);
}

QCoro::Task<QSet<QString>> QLAllUnreadMessageState::future()
{
    if (m_building.isRunning())
        co_return co_await build();
    if (m_failure)
        std::rethrow_exception(m_failure);
    if (m_result)
        co_return QSet<QString>(*m_result);
    co_return co_await build();
}

QCoro::Task<QSet<QString>> QLAllUnreadMessageState::runBuild()
{
    const auto self = shared_from_this();
    m_all = {};
    publish(AsyncValue<QSet<QString>>::loading());
    if (!connectedNow(m_ref)) {
        publish(AsyncValue<QSet<QString>>::error(notConnected()));
        rest::Log::w(logTag(), u"Cannot load unread messages due to lack of internet"_s);
        co_return QSet<QString>();
    }
    const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> deviceId = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().deviceId;
    if (!cache->device() && deviceId)
        co_await facade->registerDevice(*deviceId);

    {
        std::exception_ptr failure;
        try {
            co_await facade->getAllChatContacts();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            rest::Log::e(logTag(), u"getAllContacts"_s, failure);
    }

    ConversationList chats;
    {
        std::exception_ptr failure;
        try {
            chats = co_await m_ref.notifier(qLChatListContentStateProvider)->future();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            rest::Log::e(logTag(), u"getAllChats Exception"_s, failure);
            if (isConnectionFailure(failure))
                publish(AsyncValue<QSet<QString>>::error(failure));
            std::rethrow_exception(failure);
        }
    }

    spawn(logAwayHistory(facade));
    spawn(logOrgSettings(facade));

    QStringList contextStrings;
    for (const QLConversation& conversation : chats)
        contextStrings.append(conversation.dto.contextString);
    std::exception_ptr failure;
    try {
        co_await getAllUnreadMessages(contextStrings);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        rest::Log::e(logTag(), u"getAllUnreadMessages"_s, failure);
        publish(AsyncValue<QSet<QString>>::error(failure));
        std::rethrow_exception(failure);
    }
    for (const rest::QLUnreadMessageDto& record : m_records) {
        for (const QString& id : record.unread)
            m_all.insert(id);
    }
    publish(AsyncValue<QSet<QString>>::data(m_all));
    co_return QSet<QString>(m_all);
}

QCoro::Task<QList<rest::QLUnreadMessageDto>> QLAllUnreadMessageState::getAllUnreadMessages(QStringList contextStrings)
{
    const auto self = shared_from_this();
    const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
    rest::QLUnreadMessagesBody body {contextStrings};
    const QList<rest::QLUnreadMessageDto> records = co_await api->getUnreadMessages(std::move(body));
    m_records = records;
    co_return records;
}

QCoro::Task<void> QLAllUnreadMessageState::setNewEnvelope(QString channel, QString messageId)
{
    QStringList ids;
    ids.append(std::move(messageId));
    co_await setNewEnvelopes(std::move(channel), std::move(ids));
}

QCoro::Task<void> QLAllUnreadMessageState::setNewEnvelopes(QString channel, QStringList messageIds)
{
    const auto self = shared_from_this();
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> contactId = cache->contactId();
    const auto conversation = cache->getConversationByChannel(channel);
    if (!contactId || !conversation)
        co_return;
    const QString contextString = conversation->dto.contextString;
    QStringList unread;
    for (const QString& messageId : std::as_const(messageIds)) {
        const std::optional<rest::QLMessageReceiptDto> receipt = co_await cache->getReceipt(messageId, *contactId);
        if (!receipt)
            unread.append(messageId);
    }
    if (unread.isEmpty() || !mounted())
        co_return;
    auto record = std::find_if(m_records.begin(), m_records.end(), [&contextString](const rest::QLUnreadMessageDto& held) {
        return held.contextString == contextString;
    });
    if (record == m_records.end()) {
        rest::QLUnreadMessageDto added;
        added.contextString = contextString;
        m_records.append(added);
        record = m_records.end() - 1;
    }
    // The set is shared with the published state: changed as a whole, it is copied once, not once per id.
    for (const QString& messageId : std::as_const(unread)) {
        record->unread.insert(messageId);
        m_all.insert(messageId);
    }
    publish(AsyncValue<QSet<QString>>::data(m_all));
}

void QLAllUnreadMessageState::removeUnreadFromChannel(const QString& contextString, const QSet<QString>& messageIds)
{
    auto record = std::find_if(m_records.begin(), m_records.end(), [&contextString](const rest::QLUnreadMessageDto& held) {
        return held.contextString == contextString;
    });
    if (record == m_records.end()) {
        rest::Log::i(logTag(), u"Could not find chat by context string: "_s + contextString);
        return;
    }
    json::OrderedSet<QString> kept;
    for (const QString& id : record->unread) {
        if (!messageIds.contains(id))
            kept.insert(id);
    }
    record->unread = kept;
    m_all = QSet<QString>(m_all).subtract(messageIds);
    publish(AsyncValue<QSet<QString>>::data(m_all));
}

// One chat's unread ids

const NotifierProviderFamily<QLUnreadMessageState, QString>
    QLUnreadMessageStateFamily("QLUnreadMessageStateFamily", [](Ref& ref, const QString& contextString) {
        ref.read(chatStateKeysProvider)->unread.insert(contextString);
        auto state = std::make_shared<QLUnreadMessageState>(ref, contextString);
        spawn(runBuildOf(state));
        return state;
    });

QLUnreadMessageState::QLUnreadMessageState(Ref ref, QString contextString)
    : Notifier(AsyncValue<QSet<QString>>::loading()), m_ref(std::move(ref)), m_contextString(std::move(contextString))
{
}

void QLUnreadMessageState::publish(AsyncValue<QSet<QString>> next)
{
    if (mounted())
        setState(std::move(next));
}

QCoro::Task<QSet<QString>> QLUnreadMessageState::build()
{
    const auto self = shared_from_this();
    const auto all = m_ref.notifier(qLAllUnreadMessageStateProvider);
    std::exception_ptr failure;
    try {
        co_await all->future();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publish(AsyncValue<QSet<QString>>::error(failure));
        std::rethrow_exception(failure);
    }
    QSet<QString> ids;
    for (const rest::QLUnreadMessageDto& record : all->records()) {
        if (record.contextString == m_contextString) {
            for (const QString& id : record.unread)
                ids.insert(id);
        }
    }
    publish(AsyncValue<QSet<QString>>::data(ids));
    co_return ids;
}

QCoro::Task<void> QLUnreadMessageState::addId(QString messageId)
{
    QStringList ids;
    ids.append(std::move(messageId));
    co_await addIds(std::move(ids));
}

QCoro::Task<void> QLUnreadMessageState::addIds(QStringList messageIds)
{
    const auto self = shared_from_this();
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> contactId = cache->contactId();
    if (!contactId)
        co_return;
    QStringList unread;
    for (const QString& messageId : std::as_const(messageIds)) {
        const std::optional<rest::QLMessageReceiptDto> receipt = co_await cache->getReceipt(messageId, *contactId);
        if (!receipt || !receipt->readAt)
            unread.append(messageId);
    }
    if (unread.isEmpty())
        co_return;
    const QSet<QString>* current = state().valueOrNull();
    QSet<QString> ids = current ? *current : QSet<QString>();
    for (const QString& messageId : std::as_const(unread))
        ids.insert(messageId);
    publish(AsyncValue<QSet<QString>>::data(ids));
}

// Connectivity

const NotifierProvider<QLConnectivityState> qLConnectivityStateProvider("qLConnectivityStateProvider", [](Ref& ref) {
    return std::make_shared<QLConnectivityState>(ref);
});

QLConnectivityState::QLConnectivityState(Ref ref) : Notifier(AsyncValue<bool>::loading())
{
    const std::shared_ptr<platform::Connectivity> connectivity = ref.read(platform::connectivityProvider);
    setState(AsyncValue<bool>::data(isConnected(connectivity->connectivityKinds())));
    m_subscription = connectivity->listen([this](const QStringList& kinds) {
        const bool connected = isConnected(kinds);
        const bool* shown = state().valueOrNull();
        if (mounted() && (!shown || *shown != connected))
            setState(AsyncValue<bool>::data(connected));
    });
}

bool QLConnectivityState::isConnected(const QStringList& kinds)
{
    return !kinds.contains(u"none"_s);
}

// A chat's last message time

const NotifierProviderFamily<QLChatLastMessageTimestampState, QString>
    QLChatLastMessageTimestampStateFamily("QLChatLastMessageTimestampStateFamily", [](Ref& ref, const QString& channel) {
        ref.read(chatStateKeysProvider)->lastTimes.insert(channel);
        return std::make_shared<QLChatLastMessageTimestampState>(ref, channel);
    });

QLChatLastMessageTimestampState::QLChatLastMessageTimestampState(Ref ref, QString channel)
    : Notifier(build(ref, channel)), m_ref(std::move(ref)), m_channel(std::move(channel))
{
}

std::optional<QDateTime> QLChatLastMessageTimestampState::build(const Ref& ref, const QString& channel)
{
    const auto cache = ref.read(qlSecureMessagingCacheProvider);
    if (const auto conversation = cache->getConversationByChannel(channel);
        conversation && conversation->dto.lastMessageTimestamp) {
        // A timetoken counts 100 ns units.
        const qint64 micros = std::llround(double(conversation->dto.lastMessageTimestamp->toInteger()) / 10.0);
        return QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime();
    }
    return cache->getLastMessageTimestamp(channel);
}

void QLChatLastMessageTimestampState::updateLastTimestamp(const QLMessage& message)
{
    if (!message.createdAt)
        return;
    qint64 latest = *message.createdAt;
    if (state())
        latest = std::max(latest, state()->toMSecsSinceEpoch());
    if (mounted())
        setState(QDateTime::fromMSecsSinceEpoch(latest).toLocalTime());
    m_ref.notifier(qLChatListContentStateProvider)->reorder();
    // The conversation is stored once per event-loop turn, not once per message of a flood.
    if (std::exchange(*m_storePending, true))
        return;
    QTimer::singleShot(0, [pending = m_storePending, cache = m_ref.read(qlSecureMessagingCacheProvider), channel = m_channel] {
        *pending = false;
        if (const auto conversation = cache->getConversationByChannel(channel))
            spawn(upsertLater(cache, *conversation));
    });
}

// Directory search

const NotifierProviderFamily<QLDirectoryChatSearchState, QString>
    QLDirectoryChatSearchStateFamily("QLDirectoryChatSearchStateFamily", [](Ref& ref, const QString& channel) {
        ref.read(chatStateKeysProvider)->directory.insert(channel);
        auto state = std::make_shared<QLDirectoryChatSearchState>(ref, channel);
        state->build();
        return state;
    });

QLDirectoryChatSearchState::QLDirectoryChatSearchState(Ref ref, QString channel)
    : Notifier(AsyncValue<QList<rest::QLContact>>::loading()), m_ref(std::move(ref)), m_channel(std::move(channel))
{
}

QList<rest::QLContact> QLDirectoryChatSearchState::build()
{
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const QList<rest::QLContact> offered = removeExistingUsersInChat(cache->getAllContacts().value_or(QList<rest::QLContact>()));
    setState(AsyncValue<QList<rest::QLContact>>::data(offered));
    return offered;
}

QCoro::Task<void> QLDirectoryChatSearchState::searchWithTerm(QString term)
{
    const auto self = shared_from_this();
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const QList<rest::QLContact> found = co_await cache->queryContacts(term);
    if (mounted())
        setState(AsyncValue<QList<rest::QLContact>>::data(removeExistingUsersInChat(found)));
}

QList<rest::QLContact> QLDirectoryChatSearchState::removeExistingUsersInChat(QList<rest::QLContact> contacts) const
{
    const QString own = m_ref.read(qlChatUserProvider).id;
    // The chat's participants: its invited contacts as the cache holds them.
    QStringList participants;
    if (!m_channel.isEmpty()) {
        if (const auto conversation = m_ref.read(qlSecureMessagingCacheProvider)->getConversationByChannel(m_channel)) {
            for (qint64 id : conversation->dto.invitedContactIds)
                participants.append(QString::number(id));
        }
    }
    contacts.removeIf([&](const rest::QLContact& contact) {
        if (!contact.isActive || contact.dto.id == own)
            return true;
        return std::any_of(participants.cbegin(), participants.cend(),
                           [&contact](const QString& id) { return sameContactId(contact.dto.id, id); });
    });
    return contacts;
}

// Sign-out and start-up

void invalidateChatStates(const Ref& ref)
{
    const std::shared_ptr<ChatStateKeys> keys = ref.read(chatStateKeysProvider);
    // Only a chat list that exists is emptied: reading it would start a fetch.
    if (std::exchange(keys->chatList, false))
        ref.notifier(qLChatListContentStateProvider)->logout();
    ref.invalidate(qLAllUnreadMessageStateProvider);
    for (const QString& key : std::exchange(keys->unread, {}))
        ref.invalidate(QLUnreadMessageStateFamily(key));
    invalidateContentStates(ref);
    invalidateFetchMessagesControllers(ref);
    for (const QString& key : std::exchange(keys->directory, {}))
        ref.invalidate(QLDirectoryChatSearchStateFamily(key));
    for (const QString& key : std::exchange(keys->lastTimes, {}))
        ref.invalidate(QLChatLastMessageTimestampStateFamily(key));
}

void startChatForSignedInMember(ProviderContainer& container, std::optional<bool> enableSecureChat)
{
    if (!enableSecureChat.value_or(false))
        return;
    if (!container.read(rest::qlInterceptorCacheProvider)->currentAccount().authorization)
        return;
    container.read(qLAllUnreadMessageStateProvider);
}

} // namespace ql::sm
