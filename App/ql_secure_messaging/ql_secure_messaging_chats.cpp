// The facade's chat operations: joining, listing, contacts, creating, renaming and leaving chats,
// receipts and incident chats.

#include "ql_secure_messaging/ql_secure_messaging.h"

#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/api/ql_messages_api.h"
#include "ql_rest_api/api/ql_secure_messaging_api.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_generated.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// Entries asked for per page by getChats, and so by getAllChats, which calls it page by page.
constexpr int kChatPageSize = 50;
constexpr int kContactPageSize = 500;
// How many contact pages getAllChatContacts has under way at once.
constexpr int kContactSlice = 5;

// Rethrows the stored exception, since that is how its type can be examined. An HttpFailure
// without a response, or any other type, counts as false.
bool isBadRequest(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        return http.response() && http.response()->statusCode == 400;
    } catch (...) {
        return false;
    }
}

// The dto itself does not say whether the contact is active; the caller passes that in, going by
// the list the dto came from.
rest::QLContact contactFrom(rest::QLContactDto dto, const QString& organizationId, bool active)
{
    rest::QLContact contact;
    contact.dto = std::move(dto);
    contact.organizationId = organizationId;
    contact.isActive = active;
    contact.awayEnabled = false;
    return contact;
}

/// "[2, 3, 4]"
QString pageListText(const QList<int>& pages)
{
    QStringList numbers;
    for (int page : pages)
        numbers.append(QString::number(page));
    return u"["_s + numbers.join(u", "_s) + u"]"_s;
}

/// "{a, b}"
QString channelSetText(const QStringList& channels)
{
    return u"{"_s + channels.join(u", "_s) + u"}"_s;
}

// Takes the cache as a shared pointer by value, so it stays alive while the save is suspended. An
// empty page causes no write.
QCoro::Task<void> saveContactPage(std::shared_ptr<QLSecureMessagingCache> cache, QList<rest::QLContact> contacts)
{
    if (!contacts.isEmpty())
        co_await cache->saveContacts(std::move(contacts));
}

/// A chat joined during the run gets its push channel at once (the listing registers the others), so its
/// notifications are not missed until the next listing. Needs a stored push token; failures are logged.
QCoro::Task<void> registerJoinedChatPush(std::shared_ptr<QLPubNubService> pubSub, QLConversation conversation)
{
    try {
        co_await pubSub->addChatPushChannel(std::move(conversation));
    } catch (...) {
        rest::Log::e(QLPubNubService::logTag(), u"QLX Push Subscribe Error"_s, std::current_exception());
    }
}

} // namespace

// Joins with this device's id and public key, builds a conversation from the reply and stores it
// in the cache. An organisation, an individual account and a registered device are required;
// lacking one throws before any request is made and without a log entry.
QCoro::Task<QLJoinResult> QLSecureMessaging::joinChat(QString channelName, QString contextString)
{
    const Alive alive = aliveGuard();
    const QLKeyPair pair = co_await m_cache->getAsymmetricKeyPair();
    // Checked after the await and before m_ref and m_cache are touched again, as the facade may
    // have gone during the suspension. The other operations here follow the same pattern.
    alive.check();
    const auto accounts = m_ref.read(rest::qlInterceptorCacheProvider);
    const QString organizationId = accounts->currentAccount().organizationId;
    const std::optional<QString> accountId = accounts->currentIndividualAccountId();
    const std::optional<rest::QLRegisterChatDeviceDto> device = m_cache->device();
    if (organizationId.isEmpty())
        throw Exception("No org id");
    if (!accountId)
        throw Exception("No accountId");
    if (!device)
        throw Exception("Please register the device.");

    std::exception_ptr failure;
    try {
        const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
        // Named: GCC 12 destroys a braced temporary of an awaited call twice.
        rest::QLJoinChatBody body {channelName, device->deviceId, KeyPairX::encodedPublicKey(pair)};
        const rest::QLJoinChatDto reply = co_await api->joinChat(std::move(body), contextString);
        alive.check();
        QLConversation conversation;
        conversation.dto.channel = reply.pubNub.channel;
        conversation.dto.channelName = reply.channelName;
        conversation.dto.chatType = reply.chatType;
        conversation.dto.contextString = reply.contextString;
        conversation.dto.cipher = reply.cipher;
        conversation.dto.joinedAt = m_ref.read(clockProvider)->nowMsSinceEpoch();
        QList<qint64> invited = reply.contactIds;
        // Joins the two id lists without repeats: [4, 7] and [7, 9] become [4, 7, 9], with the
        // order of contactIds kept.
        for (qint64 id : reply.invitedContactIds) {
            if (!invited.contains(id))
                invited.append(id);
        }
        conversation.dto.invitedContactIds = invited;
        conversation.organizationId = organizationId;
        conversation.accountId = *accountId;
        // The chat is in the cache before push registration starts and before the caller sees the
        // result.
        co_await m_cache->upsertChat(conversation);
        alive.check();
        const std::optional<QString> pushToken = accounts->pushToken();
        // Spawned, so the join does not wait for push registration, and a failure there cannot
        // turn a successful join into an error.
        if (pushToken && !pushToken->isEmpty() && !conversation.mutedNotifications)
            spawn(registerJoinedChatPush(m_ref.read(qlPubNubServiceProvider), conversation));
        co_return QLJoinResult {conversation, reply};
    } catch (...) {
        failure = std::current_exception();
    }
    // The facade or the chat session went meanwhile: the failure is nobody's to hear.
    alive.check();
    // An alive check that fails inside the try is caught as well, but the check just above throws
    // again, so only failures of a live session are logged.
    rest::Log::e(logTag(), u"joinChat:"_s + contextString, failure);
    std::rethrow_exception(failure);
}

// Fetches one page, counted from 1, and puts its chats into the cache before returning the reply
// as it came.
QCoro::Task<rest::QLPaginatedDto<rest::QLChatInfoDto>> QLSecureMessaging::getChats(int page)
{
    const Alive alive = aliveGuard();
    const QLKeyPair pair = co_await m_cache->getAsymmetricKeyPair();
    alive.check();
    std::optional<QString> deviceId;
    // Unlike joinChat, listing works without a registered device; the request then carries no
    // device id.
    if (m_cache->device())
        deviceId = m_cache->device()->deviceId;
    const auto accounts = m_ref.read(rest::qlInterceptorCacheProvider);
    const QString organizationId = accounts->currentAccount().organizationId;
    const std::optional<QString> accountId = accounts->currentIndividualAccountId();
    if (organizationId.isEmpty() || !accountId)
        throw Exception("Org id or account id is empty/null");

    std::exception_ptr failure;
    try {
        const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
        const QString publicKey = KeyPairX::encodedPublicKey(pair);
        rest::QLPaginatedDto<rest::QLChatInfoDto> chats = co_await api->getChats(deviceId, true, kChatPageSize, page, publicKey);
        alive.check();
        QList<QLConversation> conversations;
        for (const rest::QLChatInfoDto& entry : chats.content) {
            QLConversation conversation;
            conversation.dto = entry;
            // The entries lack the owner, so each cached conversation is marked with the
            // organisation and account read before the request.
            conversation.organizationId = organizationId;
            conversation.accountId = *accountId;
            conversations.append(conversation);
        }
        co_await m_cache->upsertChats(conversations);
        co_return chats;
    } catch (...) {
        failure = std::current_exception();
    }
    // The facade or the chat session went meanwhile (its request failed with them): nobody's to hear.
    alive.check();
    rest::Log::e(logTag(), u"getChats"_s, failure);
    std::rethrow_exception(failure);
}

// Lists every page, subscribes to the channels found, starts loading their history, and then drops
// cached chats that are no longer listed. A failure of page 1 reaches the caller; a later page
// that fails is logged and left out.
QCoro::Task<QList<QLConversation>> QLSecureMessaging::getAllChats()
{
    rest::Log::i(logTag(), u"getAllChats"_s);
    const Alive alive = aliveGuard();
    const rest::QLPaginatedDto<rest::QLChatInfoDto> first = co_await getChats(1);
    alive.check();
    QList<QLConversation> result;
    // These conversations carry only the dto. The organisation and account ids are set on the
    // copies that getChats stores in the cache, not on the returned list.
    const auto appendPage = [&result](const rest::QLPaginatedDto<rest::QLChatInfoDto>& page) {
        for (const rest::QLChatInfoDto& entry : page.content) {
            QLConversation conversation;
            conversation.dto = entry;
            result.append(conversation);
        }
    };
    appendPage(first);
    bool everyPage = true;
    // Runs one page at a time up to the total reported by page 1: a total of 3 fetches pages 2 and
    // 3, while 0 or 1 fetches nothing more.
    for (qint64 number = 2; number <= first.totalPages; ++number) {
        std::exception_ptr failure;
        try {
            appendPage(co_await getChats(int(number)));
        } catch (...) {
            failure = std::current_exception();
        }
        // Stands outside the try, so a session that has gone ends the listing instead of counting
        // as one more failed page.
        alive.check();
        if (failure) {
            everyPage = false;
            rest::Log::e(logTag(), u"getAllChats:page:"_s + QString::number(number), failure);
        }
    }

    // Comes after the pages have been written to the cache, once per listing rather than once per
    // page.
    invalidateParticipantsStates(m_ref);

    QStringList channels;
    for (const QLConversation& conversation : result) {
        // A chat can turn up on two pages if the list shifts between requests. Its channel is kept
        // once, so its history is fetched once; the returned list still has both entries.
        if (!channels.contains(conversation.dto.channel))
            channels.append(conversation.dto.channel);
    }
    const auto pubSub = m_ref.read(qlPubNubServiceProvider);
    {
        std::exception_ptr failure;
        try {
            co_await pubSub->subscribe(channels, true);
        } catch (...) {
            failure = std::current_exception();
        }
        alive.check();
        // A failed subscription is only logged; the history and the clean-up below still run and
        // the caller still gets the list.
        if (failure)
            rest::Log::e(logTag(), u"subscribe:"_s + channelSetText(channels), failure);
    }
    for (const QString& channel : channels) {
        try {
            // Started without waiting, so the list is returned while histories are still loading.
            spawn(pubSub->getChannelHistory(channel));
        } catch (...) {
            rest::Log::e(logTag(), u"getChannelHistory:"_s + channel, std::current_exception());
        }
    }

    // Only a complete list tells which cached chats the member no longer has: a page that failed
    // must not make its chats look gone.
    if (everyPage) {
        QStringList listed;
        for (const QLConversation& conversation : result)
            listed.append(conversation.dto.contextString);
        // Collected first, because deleteChat changes the cache that the loop above walks through.
        // The shared pointers keep each conversation readable during its own deletion.
        QList<std::shared_ptr<QLConversation>> gone;
        for (const auto& cached : m_cache->conversations()) {
            // Compared by contextString: with A, B and C cached and A and C listed, only B is
            // unsubscribed and deleted.
            if (!listed.contains(cached->dto.contextString))
                gone.append(cached);
        }
        for (const auto& conversation : gone) {
            pubSub->unsubscribeChannel(conversation->dto.channel);
            co_await m_cache->deleteChat(conversation->dto.contextString);
            alive.check();
        }
    }
    co_return result;
}

// Page 1 tells how many pages there are; the others follow in slices. Each page is saved to the
// cache as it is handled, and the result gathers all loaded contacts, active and inactive apart. A
// failure on page 1 throws, while one in a slice is logged and the next slice still runs.
QCoro::Task<QLChatContacts> QLSecureMessaging::getAllChatContacts()
{
    const Alive alive = aliveGuard();
    const QString organizationId = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId;
    if (organizationId.isEmpty())
        throw Exception("Organization id is null in ql interceptor cache.");
    Clock* clock = m_ref.read(clockProvider);
    // Used only for the duration in the closing log line.
    const qint64 started = clock->nowMsSinceEpoch();
    // One "since" for every page of this fetch: pages of a change set and of the full list never mix.
    const qint64 since = m_cache->lastFetchedContactsMillisEpoch();
    const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
    // A local copy of the pointer keeps the cache alive through the awaits below.
    const auto cache = m_cache;

    QLChatContacts result;
    const rest::QLContactPageDto first = co_await api->getContacts(kContactPageSize, 1, since);
    alive.check();
    // Holds just this page for saving, while result keeps growing over the whole fetch.
    QList<rest::QLContact> firstPage;
    for (const rest::QLContactDto& dto : first.active) {
        result.active.append(contactFrom(dto, organizationId, true));
        firstPage.append(result.active.last());
    }
    for (const rest::QLContactDto& dto : first.inactive) {
        result.inactive.append(contactFrom(dto, organizationId, false));
        firstPage.append(result.inactive.last());
    }
    co_await saveContactPage(cache, firstPage);
    alive.check();

    // Page 1 is already done, so slices start at 2. With 12 pages in total they are 2 to 6, 7 to
    // 11, and 12 alone.
    for (qint64 sliceStart = 2; sliceStart <= first.totalPageCount; sliceStart += kContactSlice) {
        QList<int> pages;
        for (qint64 page = sliceStart; page < sliceStart + kContactSlice && page <= first.totalPageCount; ++page)
            pages.append(int(page));
        rest::Log::i(logTag(), u"Batching pages "_s + pageListText(pages));
        std::exception_ptr failure;
        // QCoro tasks start running when they are created, so filling the vector first puts the
        // slice's requests under way together. Awaiting each one as it was made would run them one
        // by one.
        std::vector<QCoro::Task<rest::QLContactPageDto>> requests;
        for (int page : pages)
            requests.push_back(api->getContacts(kContactPageSize, page, since));
        QList<rest::QLContactPageDto> answers;
        for (auto& request : requests) {
            // Every request is awaited even after one has failed, so none is still running when
            // the slice ends. Only the first failure is kept for the log.
            try {
                answers.append(co_await std::move(request));
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        alive.check();
        // The slice is taken as a whole: its answers are added and saved only if every request
        // succeeded.
        if (!failure) {
            try {
                for (const rest::QLContactPageDto& answer : answers) {
                    QList<rest::QLContact> page;
                    for (const rest::QLContactDto& dto : answer.active) {
                        result.active.append(contactFrom(dto, organizationId, true));
                        page.append(result.active.last());
                    }
                    for (const rest::QLContactDto& dto : answer.inactive) {
                        result.inactive.append(contactFrom(dto, organizationId, false));
                        page.append(result.inactive.last());
                    }
                    // Saved page by page. If a save throws, the remaining pages of the slice are
                    // not handled, though this page's contacts are already in result.
                    co_await saveContactPage(cache, page);
                }
            } catch (...) {
                failure = std::current_exception();
            }
            // Outside the handler, so a facade that has gone ends the fetch rather than being
            // logged as a slice failure.
            alive.check();
        }
        if (failure)
            rest::Log::e(logTag(), u"getAllChatContacts"_s, failure);
    }
    // Whole seconds, rounded down: 2900 ms is logged as 2.
    const qint64 seconds = (clock->nowMsSinceEpoch() - started) / 1000;
    rest::Log::i(logTag(), u"Finished loading all contacts in "_s + QString::number(seconds) + u" seconds"_s);
    co_await cache->setLastFetchedContactsMillisEpoch();
    co_return result;
}

// Fetches one contact and caches it. HTTP 400 is answered with an inactive placeholder instead of
// an exception; every other failure goes to the caller.
QCoro::Task<rest::QLContact> QLSecureMessaging::getChatContactDetail(QString contactId)
{
    const QString organizationId = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId;
    if (organizationId.isEmpty())
        throw Exception("Organization id is null in ql interceptor cache.");
    const Alive alive = aliveGuard();
    const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
    std::optional<rest::QLContactDto> dto;
    std::exception_ptr failure;
    try {
        dto = co_await api->getContactDetail(contactId);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    if (failure) {
        if (!isBadRequest(failure))
            std::rethrow_exception(failure);
        rest::Log::e(logTag(), u"getChatContactDetail:id:"_s + contactId, failure);
        // Has no organisation id and no contact data and is not saved, so it cannot replace a
        // cached contact. Callers can tell it by isActive being false.
        rest::QLContact placeholder;
        placeholder.isActive = false;
        placeholder.awayEnabled = false;
        co_return placeholder;
    }
    // A contact that was found is marked active, since the detail reply arrives without the active
    // and inactive lists that the paged fetch has.
    const rest::QLContact contact = contactFrom(*dto, organizationId, true);
    QList<rest::QLContact> one;
    one.append(contact);
    co_await m_cache->saveContacts(one);
    co_return contact;
}

// Creates the chat on the server, waits, then joins it through the pubsub service, whose result is
// returned. Nullopt means the server replied without a contextString, so there was nothing to
// join; failures are thrown.
QCoro::Task<std::optional<QLConversation>> QLSecureMessaging::createDirectoryChat(QList<qint64> contactIds, QString name,
                                                                                  std::shared_ptr<const QLChatL10n> texts)
{
    if (name.isEmpty()) {
        QStringList firstNames;
        for (qint64 id : contactIds) {
            // Ids without a cached contact are left out of the name but are still invited. Each
            // first name is isolated before joining, so the commas stay outside the isolated text.
            if (const std::optional<rest::QLContact> contact = m_cache->getContactById(QString::number(id)))
                firstNames.append(isolated(contact->dto.firstName));
        }
        name = texts->chatWithX(firstNames.join(u","_s));
    }
    const Alive alive = aliveGuard();
    std::exception_ptr failure;
    try {
        rest::QLCreateChatInvite invite;
        for (qint64 id : contactIds)
            invite.contactIds.insert(id);
        invite.displayName = name;
        invite.chatType = rest::QLChatType::directory;
        const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
        const rest::QLCreateChatInvite reply = co_await api->createDirectoryChat(invite);
        alive.check();
        // The join is held back five seconds after the create reply. The facade can go during the
        // wait, hence the second check after it.
        const std::chrono::milliseconds joinDelay(5000);
        co_await m_ref.read(clockProvider)->sleep(joinDelay);
        alive.check();
        if (!reply.contextString) {
            rest::Log::i(logTag(), u"createDirectoryChat: response from create directory chat did not contain a contextString"_s);
            co_return std::nullopt;
        }
        const auto pubSub = m_ref.read(qlPubNubServiceProvider);
        co_return co_await pubSub->joinFetchHistoryAndSetupSubscription(name, *reply.contextString);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    rest::Log::e(logTag(), u"createDirectoryChat:"_s + name, failure);
    std::rethrow_exception(failure);
}

// Sends only the contacts to add and returns the server's reply. The cached conversation is not
// changed here.
QCoro::Task<rest::QLCreateChatInvite> QLSecureMessaging::patchChatInvites(QLConversation conversation, QList<qint64> contactIds)
{
    std::exception_ptr failure;
    try {
        // For ids 4 and 7 the body holds the chat type and "contactsToAdd":[4,7]. With no ids it
        // is an empty array, not a missing field.
        json::Json changes = json::Json::object();
        changes["chatType"] = rest::jsonValue(conversation.dto.chatType).toStdString();
        json::Json ids = json::Json::array();
        for (qint64 id : contactIds)
            ids.push_back(id);
        changes["contactsToAdd"] = ids;
        const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
        co_return co_await api->patchChatInvites(conversation.dto.contextString, changes);
    } catch (...) {
        failure = std::current_exception();
    }
    rest::Log::e(logTag(), u"patchChatInvites"_s, failure);
    std::rethrow_exception(failure);
}

// Renames on the server first, then in the cache. A failed request goes to the caller without a
// log entry and leaves the cached name as it was.
QCoro::Task<rest::QLPatchChatName> QLSecureMessaging::patchChatName(QString newName, QString contextString)
{
    rest::QLPatchChatName body;
    body.channelName = newName;
    const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
    const Alive alive = aliveGuard();
    const rest::QLPatchChatName reply = co_await api->patchChatName(body, contextString);
    alive.check();
    // Looked up after the request, so the copy starts from the conversation as it is now. A chat
    // that is not cached is skipped and the reply is still returned.
    if (const auto conversation = m_cache->getConversationByContextString(contextString)) {
        QLConversation renamed = *conversation;
        // Takes the name from the reply, not the one asked for, so the cache shows what the server
        // settled on.
        renamed.dto.channelName = reply.channelName;
        co_await m_cache->upsertChat(renamed);
    }
    co_return reply;
}

// The server is told first: if it refuses, the subscription, the push channel and the cached chat
// are all left untouched. Only then is the local side taken down, with the cache entry last.
QCoro::Task<qint64> QLSecureMessaging::leaveChat(QString contextString)
{
    const Alive alive = aliveGuard();
    std::exception_ptr failure;
    try {
        const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
        const qint64 left = co_await api->leaveChat(contextString);
        alive.check();
        if (const auto conversation = m_cache->getConversationByContextString(contextString)) {
            // A copy, because the conversation is still needed while the push removal is
            // suspended, when the cache may change.
            const QLConversation copy = *conversation;
            const auto pubSub = m_ref.read(qlPubNubServiceProvider);
            pubSub->unsubscribeChannel(copy.dto.channel);
            // Needs the conversation's data, so it comes before deleteChat. If it throws, the
            // cached chat stays and the caller gets the failure.
            co_await pubSub->removeChatPushChannel(copy);
            alive.check();
        }
        // Runs even if the lookup found no conversation.
        co_await m_cache->deleteChat(contextString);
        co_return left;
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    rest::Log::e(logTag(), u"leaveChat:"_s + contextString, failure);
    std::rethrow_exception(failure);
}

QCoro::Task<QList<rest::QLMessageReceiptDto>> QLSecureMessaging::getMessageReceipts(QString messageId)
{
    const Alive alive = aliveGuard();
    std::exception_ptr failure;
    try {
        const auto api = m_ref.read(rest::qlSecureMessagingApiProvider);
        const QList<rest::QLMessageReceiptDto> receipts = co_await api->getMessageReceipts(messageId);
        alive.check();
        // Stored before returning, so a caller that goes on to read the cache finds the same
        // receipts.
        co_await m_cache->upsertReceipts(receipts);
        co_return receipts;
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    rest::Log::e(logTag(), u"getMessageReceipts:"_s + messageId, failure);
    std::rethrow_exception(failure);
}

// Checks whether the incident behind a chat has been closed and, if so, records that in the cache
// and in the channel's state. Chats without an incident return at once. The conversation is taken
// by value, so the caller's own object does not change.
QCoro::Task<void> QLSecureMessaging::getIncidentDetailForConversation(QLConversation conversation)
{
    const QString incidentId = conversation.incidentId();
    if (incidentId.isEmpty()) {
        rest::Log::d(logTag(),
                     u"getIncidentDetailForConversation: incidentId empty ... "_s + rest::enumText(conversation.dto.chatType));
        co_return;
    }
    // Closing is treated as final: once the flag is set, no further request is made for this
    // conversation.
    if (conversation.hasBeenClosed) {
        rest::Log::d(logTag(), u"conversation has already been closed.  no need to check"_s);
        co_return;
    }
    const Alive alive = aliveGuard();
    std::exception_ptr failure;
    try {
        Clock* clock = m_ref.read(clockProvider);
        const qint64 started = clock->nowMsSinceEpoch();
        const auto api = m_ref.read(rest::qlMessagesApiProvider);
        const rest::QLIncidentDetailDto detail = co_await api->getIncidentDetail(incidentId);
        alive.check();
        rest::Log::i(logTag(), u"Loaded getIncidentDetailForConversation in "_s
                                   + QString::number((clock->nowMsSinceEpoch() - started) / 1000) + u" seconds"_s);
        // The presence of a closing date alone decides; its value is not looked at.
        conversation.hasBeenClosed = detail.incidentClosedDate.has_value();
        // An incident that is still open writes nothing and notifies nobody, so a later call asks
        // the server again.
        if (conversation.hasBeenClosed) {
            co_await m_cache->upsertChat(conversation);
            alive.check();
            // Comes after the cache write, so whoever reacts to this state can already read the
            // closed conversation from the cache.
            m_ref.notifier(QlConversationHasBeenClosedStateFamily(conversation.dto.channel))->setHasBeenClosed();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Checked before logging, so a failure caused by the session ending is not logged as a
        // failed request.
        alive.check();
        rest::Log::e(logTag(), u"getIncidentDetailForConversation"_s, failure);
        std::rethrow_exception(failure);
    }
}

} // namespace ql::sm
