/*
 * Reads one channel's history backwards, page by page, and turns the encrypted records into
 * messages. Both reading paths go through fetchPage, which asks the client for the next older page
 * and moves the paging state on. getMorePage then decrypts record by record, builds the view
 * messages, stores the page and hands it to the conversation, while getAll loops to the end,
 * decrypts everything in one go and returns it without storing it. The controller can be dropped
 * while a coroutine is suspended, so mounted() is asked again before the state is touched after a
 * fetch.
 */
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"

#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// Remembers which channels have had a controller made, because a family is invalidated key by key.
struct FetchControllerKeys {
    QSet<QString> channels;
};

// Holds a shared pointer so that the family's factory and the invalidation below change the same
// set.
const Provider<std::shared_ptr<FetchControllerKeys>> fetchControllerKeysProvider("fetchControllerKeysProvider", [](Ref&) {
    return std::make_shared<FetchControllerKeys>();
});

} // namespace

const NotifierProviderFamily<QLFetchMessagesController, QString>
    QLFetchMessagesControllerFamily("QLFetchMessagesControllerFamily", [](Ref& ref, const QString& channel) {
        // The registry is merely read, whereas the client is watched: a new client gives a new
        // controller, whose paging starts again without a cursor.
        ref.read(fetchControllerKeysProvider)->channels.insert(channel);
        return std::make_shared<QLFetchMessagesController>(ref, channel, ref.watch(qlPubNubProvider));
    });

void invalidateFetchMessagesControllers(const Ref& ref)
{
    // The set is emptied before the loop runs, so a controller made again during an invalidation
    // registers in the fresh set and does not disturb the one being walked.
    for (const QString& channel : std::exchange(ref.read(fetchControllerKeysProvider)->channels, {}))
        ref.invalidate(QLFetchMessagesControllerFamily(channel));
}

QLFetchMessagesController::QLFetchMessagesController(Ref ref, QString channel, std::shared_ptr<QLPubSubClient> client)
    : Notifier(QLHistoryPaging {}), m_ref(std::move(ref)), m_channel(std::move(channel)), m_client(std::move(client))
{
}

QCoro::Task<QList<QLPubSubEnvelope>> QLFetchMessagesController::fetchPage()
{
    // Keeps the controller alive while the coroutine is suspended, even if the container lets go
    // of it.
    const auto self = shared_from_this();
    const QLPubSubHistoryPage page = co_await m_client->fetchHistory(m_channel, kPageSize, state().cursor);
    // Dropped meanwhile (sign-out, a new client): the page belongs to nobody.
    if (!mounted())
        co_return {};
    // The client delivers a page oldest first; callers and the paging state want it newest first.
    QList<QLPubSubEnvelope> newestFirst = page.messages;
    std::reverse(newestFirst.begin(), newestFirst.end());
    QLHistoryPaging next = state();
    // The start of the page is its oldest timetoken; an empty page starts at 0 and ends the paging.
    const qint64 start = page.messages.isEmpty() ? 0 : page.messages.first().message.timetoken;
    // This timetoken is where the next, older page begins. A 0 makes hasMore() false, yet
    // oldestTimetoken keeps the last real value.
    next.cursor = start;
    if (start != 0)
        next.oldestTimetoken = start;
    // With 40 messages the pages hold 15, 15 and 10, and the third ends the paging. With 30, the
    // second page is still full, so a third, empty fetch is needed to find the end.
    next.endReached = page.messages.size() < kPageSize;
    // Pages run from newer to older and so do the messages within them, so the whole list stays
    // newest first across pages.
    for (const QLPubSubEnvelope& envelope : newestFirst)
        next.fetched.append(envelope.message);
    // Published before any record is decrypted, so the next call asks for older messages whatever
    // becomes of these.
    setState(std::move(next));
    co_return newestFirst;
}

QCoro::Task<QList<ChatViewMessage>> QLFetchMessagesController::getMore()
{
    const QLHistoryPage page = co_await getMorePage();
    co_return page.view;
}

// Failures are handled at two levels: the inner try drops a single record and goes on, the outer
// one gives up the page and answers with an empty result.
QCoro::Task<QLHistoryPage> QLFetchMessagesController::getMorePage()
{
    const auto self = shared_from_this();
    if (!state().hasMore())
        co_return {};
    QLHistoryPage result;
    try {
        const QList<QLPubSubEnvelope> items = co_await fetchPage();
        if (!mounted())
            co_return {};
        if (items.isEmpty()) {
            // Nothing to read or store (no texts needed), but the conversation learns its history is in.
            spawn(m_ref.read(qlPubSubChatStateProvider)->onReceiveBatchHistory(m_channel, {}));
            co_return {};
        }
        const std::shared_ptr<const QLChatL10n> texts = m_ref.read(qlChatL10nProvider);
        // Lands in the outer catch below, so the caller sees an empty page and a log entry, not an
        // exception.
        if (!texts)
            throw StateError("No chat texts");
        const ChatUser member = m_ref.read(qlChatUserProvider);
        const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
        for (const QLPubSubEnvelope& item : items) {
            // A record that cannot be read or whose sender cannot be found costs only itself.
            try {
                if (!BaseMessageX::isEncrypted(item.message)) {
                    rest::Log::refused(logTag(), u"Skipped a plain record in the history of "_s + m_channel);
                    continue;
                }
                QLPubNubMessage record = co_await cache->decryptEnvelope(item.message, m_channel);
                // Texts and membership records alike come only from the member they name. Any member can
                // publish such a record: a refused warning, never a crash report.
                if (item.publisher != record.contactId) {
                    rest::Log::refused(logTag(), u"Skipped a "_s + wireValue(record.type)
                                                     + u" record whose contactId is not its publisher"_s);
                    continue;
                }
                // The creation time comes from the service's timetoken, not from anything the
                // sender wrote in the record.
                const QLMessage message {std::move(record), Timetoken::toCreatedAt(item.message.timetoken),
                                         QLPubNubMessageState::sent, m_channel};
                std::optional<ChatViewMessage> view = co_await viewMessageOf(message, *texts, member);
                if (!mounted())
                    co_return {};
                // Stored even when there is no view message, as for an attachment: having nothing
                // to show does not keep a record out of the cache.
                result.stored.append(message);
                if (view) {
                    // createdAt counts milliseconds, so two messages can share one; the timetoken
                    // lets the conversation still order them.
                    view->timetoken = item.message.timetoken;
                    result.view.append(*view);
                }
            } catch (...) {
                // Another member's junk is refused (a warning), never a crash report.
                const std::exception_ptr failure = std::current_exception();
                if (isMalformedRecord(failure))
                    rest::Log::refused(logTag(), u"getMore: skipped a record of "_s + m_channel + u": "_s
                                                     + QString::fromStdString(describe(failure)));
                else
                    rest::Log::e(logTag(), u"getMore"_s, failure);
            }
        }
        // Saving comes before the hand-over: if it throws, the conversation is not given messages
        // that failed to be stored.
        co_await cache->saveMessages(result.stored);
        // Spawned, not awaited, so the caller gets its page without waiting for the conversation
        // to take it in.
        spawn(m_ref.read(qlPubSubChatStateProvider)->onReceiveBatchHistory(m_channel, result.view));
    } catch (...) {
        // Dropped meanwhile, or its client closed by a sign-out: the page belongs to nobody.
        if (!mounted() || m_client->isClosed())
            co_return {};
        rest::Log::e(logTag(), u"getMore"_s, std::current_exception());
        co_return {};
    }
    co_return result;
}

// Gives no value when a record has nothing to show and throws when its sender cannot be found;
// getMorePage catches that per record. Types without a line of their own are turned away first,
// which spares them the sender lookup.
QCoro::Task<std::optional<ChatViewMessage>>
QLFetchMessagesController::viewMessageOf(const QLMessage& message, const QLChatL10n& texts, const ChatUser& member)
{
    const QLPubNubMessage& record = message.payload;
    const qint64 createdAt = message.createdAt.value_or(0);
    if (record.type == QLPubNubMessageType::attachment) {
        rest::Log::i(logTag(), u" Finish handling attachment"_s);
        co_return std::nullopt;
    }
    if (record.type == QLPubNubMessageType::time || record.type == QLPubNubMessageType::awayMessage) {
        rest::Log::i(logTag(), u" Unhandled message type: "_s + wireValue(record.type));
        co_return std::nullopt;
    }
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    std::optional<rest::QLContact> sender = cache->getContactById(record.contactId);
    // The cache is asked first, and the chat state's lookup is awaited for contacts it lacks.
    if (!sender) {
        const auto chatState = m_ref.read(qlPubSubChatStateProvider);
        sender = co_await chatState->getChatContactDetail(record.contactId);
    }
    if (!sender)
        throw StateError("Unknown sender " + record.contactId.toStdString());
    // Decides between the "you" wording and the sender's name in the system lines below.
    const bool own = isMember(sender->dto.id, member);
    switch (record.type) {
    case QLPubNubMessageType::text:
        if (!record.content)
            co_return std::nullopt;
        co_return chatTextMessage(userUiType(*sender), createdAt, record.id, *record.content);
    case QLPubNubMessageType::join:
        co_return chatSystemMessage(createdAt, record.id,
                                    own ? texts.youJoinedChat() : texts.joinedChat(isolated(fullNameActivated(*sender, texts))));
    case QLPubNubMessageType::leave:
        co_return chatSystemMessage(createdAt, record.id,
                                    own ? texts.youLeftChat() : texts.leftChat(isolated(fullNameActivated(*sender, texts))));
    case QLPubNubMessageType::nameChange:
        if (!record.newName)
            co_return std::nullopt;
        co_return chatSystemMessage(
            createdAt, record.id,
            texts.changedNameToX(own ? texts.you() : isolated(fullNameActivated(*sender, texts)), isolated(*record.newName)));
    case QLPubNubMessageType::chatInvitation: {
        if (!record.newToChatIds)
            co_return std::nullopt;
        // Keeps one entry per invited id, empty when the contact is not cached; no lookup is made
        // here. Ids 7 and 9 with just 7 cached give the contact of 7 followed by an empty entry.
        QList<std::optional<rest::QLContact>> invited;
        for (qint64 id : *record.newToChatIds)
            invited.append(cache->getContactById(QString::number(id)));
        co_return chatSystemMessage(createdAt, record.id, invitedString(invited, texts, *sender, member));
    }
    default:
        co_return std::nullopt;
    }
}

// Has no catch of its own, so a failed fetch or decryption reaches the caller and the reset at the
// end is skipped.
QCoro::Task<QList<QLMessage>> QLFetchMessagesController::getAll()
{
    const auto self = shared_from_this();
    if (!state().hasMore())
        co_return {};
    while (true) {
        const QList<QLPubSubEnvelope> page = co_await fetchPage();
        if (!mounted())
            co_return {};
        // Either sign of the end stops the loop. For 32 messages the pages are 15, 15 and 2, and
        // the short third one breaks out.
        if (page.size() < kPageSize || state().cursor.value_or(0) == 0)
            break;
    }
    // Includes pages that getMore fetched earlier, since both add to the same list. The copy also
    // keeps the timetokens in step with the records while decryption is suspended.
    const QList<BaseMessage> fetched = state().fetched;
    QList<QLMessage> messages;
    if (!fetched.isEmpty()) {
        const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
        const QList<QLPubNubMessage> records = co_await cache->decryptEnvelopes(fetched, m_channel);
        if (!mounted())
            co_return {};
        // Pairs records and envelopes by position, so decryptEnvelopes has to keep their order and
        // leave no gaps.
        for (qsizetype i = 0; i < records.size(); ++i)
            messages.append(
                QLMessage {records[i], Timetoken::toCreatedAt(fetched[i].timetoken), QLPubNubMessageState::delivered, m_channel});
    }
    // Starts from the current state so that endReached and oldestTimetoken survive. After a short
    // last page a second getAll therefore returns nothing at once.
    QLHistoryPaging reset = state();
    reset.cursor.reset();
    reset.fetched.clear();
    setState(std::move(reset));
    co_return messages;
}

} // namespace ql::sm
