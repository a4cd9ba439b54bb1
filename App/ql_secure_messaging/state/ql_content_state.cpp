#include "ql_secure_messaging/state/ql_content_state.h"

#include "kernel/bidi_text.h"
#include "kernel/clock_provider.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

struct ContentStateKeys {
    QSet<QString> channels;
};

const Provider<std::shared_ptr<ContentStateKeys>> contentStateKeysProvider("contentStateKeysProvider", [](Ref&) {
    return std::make_shared<ContentStateKeys>();
});

QList<ChatViewMessage> failedOf(const QList<ChatViewMessage>& messages)
{
    QList<ChatViewMessage> failed;
    for (const ChatViewMessage& message : messages) {
        if (message.status == ChatViewMessageStatus::error && !QLSecureMessagingContentState::isFetchingPlaceholder(message))
            failed.append(message);
    }
    return failed;
}

qsizetype indexOfId(const QList<ChatViewMessage>& messages, const QString& id)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages[i].id == id)
            return i;
    }
    return -1;
}

/// Whether `list` is as `sorted` leaves it: newest first (the marker aside), the marker directly before
/// its message, or first when that message is not listed.
bool inOrder(const QList<ChatViewMessage>& list)
{
    const QString markerId = QLSecureMessagingContentState::deliveredMarkerId();
    const ChatViewMessage* previous = nullptr;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ChatViewMessage& message = list[i];
        if (message.id == markerId) {
            const QString marked = message.metadata.value(u"messageId"_s).toString();
            const bool beforeItsMessage = i + 1 < list.size() && list[i + 1].id == marked;
            if (!beforeItsMessage && (i > 0 || indexOfId(list, marked) >= 0))
                return false;
            continue;
        }
        if (previous && QLSecureMessagingContentState::sortByCreatedAt(message, *previous))
            return false;
        previous = &message;
    }
    return true;
}

/// Where `message` goes in a list in order so that it stays as `sorted` would make it with the message
/// put first: before every message not newer than it, and before the marker of the message there.
qsizetype orderedPosition(const QList<ChatViewMessage>& list, const ChatViewMessage& message)
{
    const QString markerId = QLSecureMessagingContentState::deliveredMarkerId();
    qsizetype at = 0;
    while (at < list.size() && (list[at].id == markerId || QLSecureMessagingContentState::sortByCreatedAt(list[at], message)))
        ++at;
    if (at > 0 && at < list.size() && list[at - 1].id == markerId
        && list[at - 1].metadata.value(u"messageId"_s).toString() == list[at].id)
        --at;
    return at;
}

} // namespace

const Provider<std::shared_ptr<QLFailedMessagePresenter>>
    qlFailedMessagePresenterProvider("qlFailedMessagePresenterProvider",
                                     [](Ref&) { return std::shared_ptr<QLFailedMessagePresenter>(); });

const NotifierProviderFamily<QLSecureMessagingContentState, QString>
    QLSecureMessagingContentStateFamily("qLSecureMessagingContentStateProvider", [](Ref& ref, const QString& channel) {
        ref.read(contentStateKeysProvider)->channels.insert(channel);
        return std::make_shared<QLSecureMessagingContentState>(ref, channel);
    });

void invalidateContentStates(const Ref& ref)
{
    for (const QString& channel : std::exchange(ref.read(contentStateKeysProvider)->channels, {}))
        ref.invalidate(QLSecureMessagingContentStateFamily(channel));
}

QLSecureMessagingContentState::QLSecureMessagingContentState(Ref ref, QString channel)
    : Notifier(QList<ChatViewMessage> {}), m_ref(std::move(ref)), m_channel(std::move(channel))
{
    setState(build());
}

QList<ChatViewMessage> QLSecureMessagingContentState::build()
{
    const ChatUser member = m_ref.read(qlChatUserProvider);
    m_failed.clear();
    for (const QLMessage& stored : m_ref.read(qlSecureMessagingCacheProvider)->queryErrorMessages(m_channel))
        m_failed.append(chatTextMessage(member, stored.createdAt.value_or(0), stored.payload.id,
                                        stored.payload.content.value_or(QString()), ChatViewMessageStatus::error));
    if (m_historyReceived)
        return m_failed;
    ChatViewMessage placeholder {ChatViewMessageKind::system,  member,         0, QString(),
                                 ChatViewMessageStatus::error, fetchingText(), {}};
    return {placeholder};
}

ChatViewMessage QLSecureMessagingContentState::deliveredMarker(const ChatViewMessage& message)
{
    ChatViewMessage marker = chatSystemMessage(message.createdAt, deliveredMarkerId(), QString());
    marker.metadata.insert(u"messageId"_s, message.id);
    return marker;
}

bool QLSecureMessagingContentState::isFetchingPlaceholder(const ChatViewMessage& message)
{
    return message.id.isEmpty() && message.createdAt == 0;
}

bool QLSecureMessagingContentState::sortByCreatedAt(const ChatViewMessage& a, const ChatViewMessage& b)
{
    // Messages of one millisecond in the service's order.
    return a.createdAt > b.createdAt || (a.createdAt == b.createdAt && a.timetoken > b.timetoken);
}

QList<ChatViewMessage> QLSecureMessagingContentState::withMessage(QList<ChatViewMessage> messages, const ChatViewMessage& message)
{
    // A live message mostly lands at the top of a list in order: put in its place, not sorted anew.
    if (inOrder(messages)) {
        messages.insert(orderedPosition(messages, message), message);
        return messages;
    }
    messages.prepend(message);
    return sorted(std::move(messages));
}

QList<ChatViewMessage> QLSecureMessagingContentState::sorted(QList<ChatViewMessage> messages)
{
    // Sorted by position and built anew by appending: moving the messages themselves (the sort's rotations, an
    // insertion) trips a false "may be used uninitialized" of GCC 12 on their optional texts.
    const qsizetype markerAt = indexOfId(messages, deliveredMarkerId());
    const QString markedId = markerAt >= 0 ? messages[markerAt].metadata.value(u"messageId"_s).toString() : QString();
    std::vector<qsizetype> order;
    order.reserve(static_cast<std::size_t>(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (i != markerAt)
            order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&messages](qsizetype a, qsizetype b) { return sortByCreatedAt(messages[a], messages[b]); });
    // The marker stands directly before its message, or first when that message is gone.
    bool placed =
        markerAt < 0 || std::none_of(order.begin(), order.end(), [&](qsizetype index) { return messages[index].id == markedId; });
    QList<ChatViewMessage> result;
    result.reserve(messages.size());
    if (markerAt >= 0 && placed)
        result.append(messages[markerAt]);
    for (const qsizetype index : order) {
        if (!placed && messages[index].id == markedId) {
            result.append(messages[markerAt]);
            placed = true;
        }
        result.append(messages[index]);
    }
    return result;
}

bool QLSecureMessagingContentState::holds(const QString& id) const
{
    return indexOfId(state(), id) >= 0;
}

bool QLSecureMessagingContentState::receiptsOn() const
{
    const auto settings = m_ref.read(qlSecureMessagingCacheProvider)->getCurrentOrganizationSettings();
    return settings && settings->enableChatReceipt.value_or(false);
}

std::shared_ptr<const QLChatL10n> QLSecureMessagingContentState::texts() const
{
    const std::shared_ptr<const QLChatL10n> current = m_ref.read(qlChatL10nProvider);
    if (!current)
        throw StateError("No chat texts");
    return current;
}

QCoro::Task<rest::QLContact> QLSecureMessagingContentState::senderOf(QString contactId)
{
    if (auto contact = m_ref.read(qlSecureMessagingCacheProvider)->getContactById(contactId))
        co_return *contact;
    const auto chatState = m_ref.read(qlPubSubChatStateProvider);
    const std::optional<rest::QLContact> fetched = co_await chatState->getChatContactDetail(contactId);
    if (!fetched)
        throw StateError("Unknown sender " + contactId.toStdString());
    co_return *fetched;
}

void QLSecureMessagingContentState::sendDownloadReceipt(const QString& messageId, const QString& contactId)
{
    // Held at once, so a history page arriving meanwhile does not send it too; dropped again when the
    // receipt fails.
    m_downloadReceiptsSent.insert(messageId);
    m_receiptQueue.append(messageId);
    m_receiptContactId = contactId;
    // A run under way takes it; otherwise one starts after this event-loop turn, so the messages of
    // the same turn share the receipt.
    if (m_receiptsScheduled || m_receipts.isRunning())
        return;
    m_receiptsScheduled = true;
    QTimer::singleShot(0, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->m_receiptsScheduled = false;
            spawn(self->downloadReceiptsSettled());
        }
    });
}

QCoro::Task<void> QLSecureMessagingContentState::downloadReceiptsSettled()
{
    const auto self = shared_from_this();
    SingleFlight<void>::Start start = [this] { return sendQueuedDownloadReceipts(); };
    co_await m_receipts.run(std::move(start));
}

QCoro::Task<void> QLSecureMessagingContentState::sendQueuedDownloadReceipts()
{
    const auto self = shared_from_this();
    // One receipt under way at a time, for at most kReceiptIds messages: a flood makes a few
    // receipts, not one per message.
    while (!m_receiptQueue.isEmpty() && mounted()) {
        const QStringList ids = m_receiptQueue.mid(0, kReceiptIds);
        m_receiptQueue.remove(0, ids.size());
        std::exception_ptr failure;
        try {
            co_await m_ref.read(qlPubNubServiceProvider)->sendDownloadReceipt(m_channel, ids, m_receiptContactId);
        } catch (...) {
            failure = std::current_exception();
        }
        // Failed (the service logged it): a later history page holding them sends them again.
        if (failure) {
            for (const QString& id : ids)
                m_downloadReceiptsSent.remove(id);
        }
    }
}

void QLSecureMessagingContentState::removeFetchingBatchHistoryMessage()
{
    QList<ChatViewMessage> list = state();
    const auto found = std::find_if(list.begin(), list.end(), isFetchingPlaceholder);
    if (found == list.end())
        return;
    list.erase(found);
    setState(std::move(list));
}

void QLSecureMessagingContentState::removeLastDeliveryMessage()
{
    QList<ChatViewMessage> list = state();
    const qsizetype at = indexOfId(list, deliveredMarkerId());
    if (at < 0)
        return;
    list.removeAt(at);
    setState(std::move(list));
}

QCoro::Task<void> QLSecureMessagingContentState::onReceiveBatchHistory(QList<ChatViewMessage> page)
{
    const auto self = shared_from_this();
    m_historyReceived = true;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const ChatUser member = m_ref.read(qlChatUserProvider);
    removeLastDeliveryMessage();
    removeFetchingBatchHistoryMessage();
    QList<ChatViewMessage> list = state();
    QSet<QString> known;
    for (const ChatViewMessage& message : list)
        known.insert(message.id);
    QList<ChatViewMessage> added;
    for (const ChatViewMessage& message : page) {
        if (known.contains(message.id))
            continue;
        known.insert(message.id);
        added.append(message);
    }
    list += added;
    // The member's failed messages restored at build are in no history page: they stay shown, so the
    // member can still resend or delete them.
    for (const ChatViewMessage& failed : std::as_const(m_failed)) {
        if (!known.contains(failed.id)) {
            known.insert(failed.id);
            list.append(failed);
        }
    }
    QStringList addedTexts;
    for (const ChatViewMessage& message : added) {
        if (message.kind == ChatViewMessageKind::text)
            addedTexts.append(message.id);
    }
    if (!addedTexts.isEmpty())
        spawn(m_ref.notifier(qLAllUnreadMessageStateProvider)->setNewEnvelopes(m_channel, addedTexts));
    list = sorted(std::move(list));
    if (receiptsOn() && indexOfId(list, deliveredMarkerId()) < 0) {
        const auto own = std::find_if(list.cbegin(), list.cend(), [&](const ChatViewMessage& message) {
            return isMember(message.author.id, member) && message.status != ChatViewMessageStatus::error;
        });
        if (own != list.cend()) {
            const qsizetype at = own - list.cbegin();
            list.insert(at, deliveredMarker(*own));
        }
    }
    setState(std::move(list));

    const std::optional<QString> contactId = cache->contactId();
    if (!contactId)
        co_return;
    for (const ChatViewMessage& message : page) {
        std::exception_ptr failure;
        // One download receipt per message: a live message (a catch-up) had its own already.
        if (m_downloadReceiptsSent.contains(message.id))
            continue;
        try {
            const auto receipt = co_await cache->getReceipt(message.id, *contactId);
            if (!receipt || !receipt->downloadedAt)
                sendDownloadReceipt(message.id, *contactId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            rest::Log::e(logTag(), u"onReceiveBatchHistory error"_s, failure);
    }
}

QCoro::Task<void> QLSecureMessagingContentState::onReceiveTextMessage(QLMessage message, qint64 timetoken)
{
    const auto self = shared_from_this();
    const QLPubNubMessage& record = message.payload;
    if (holds(record.id)) {
        rest::Log::i(logTag(), u"Text message already recieved, ignoring."_s);
        co_return;
    }
    const rest::QLContact sender = co_await senderOf(record.contactId);
    if (!record.content)
        throw FormatException("A text message without content");
    ChatViewMessage shown = chatTextMessage(userUiType(sender), message.createdAt.value_or(0), record.id, *record.content);
    shown.timetoken = timetoken;
    if (holds(record.id))
        co_return;
    setState(withMessage(state(), shown));

    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> contactId = cache->contactId();
    if (contactId && shown.author.id == *contactId)
        updateStateWith(shown);
    if (!contactId)
        co_return;
    const auto receipt = co_await cache->getReceipt(record.id, *contactId);
    if (receipt && receipt->downloadedAt && receipt->readAt)
        co_return;
    if (!receipt || !receipt->downloadedAt)
        sendDownloadReceipt(record.id, *contactId);
    if (const auto conversation = cache->getConversationByChannel(m_channel)) {
        const auto chatUnread = m_ref.notifier(QLUnreadMessageStateFamily(conversation->dto.contextString));
        co_await chatUnread->addId(record.id);
    }
    const auto allUnread = m_ref.notifier(qLAllUnreadMessageStateProvider);
    co_await allUnread->setNewEnvelope(m_channel, record.id);
}

QCoro::Task<QList<std::exception_ptr>> QLSecureMessagingContentState::onReceiveTextMessages(QList<QLMessage> messages,
                                                                                            QList<qint64> timetokens)
{
    const auto self = shared_from_this();
    QList<std::exception_ptr> failures(messages.size());
    // The senders first (one may be fetched): the list is then changed at once, as it is by then.
    QHash<QString, rest::QLContact> senders;
    QHash<QString, std::exception_ptr> unknown;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QString& contactId = messages[i].payload.contactId;
        if (senders.contains(contactId) || unknown.contains(contactId))
            continue;
        try {
            senders.insert(contactId, co_await senderOf(contactId));
        } catch (...) {
            unknown.insert(contactId, std::current_exception());
        }
    }
    QList<ChatViewMessage> list = state();
    QSet<QString> shownIds;
    for (const ChatViewMessage& message : std::as_const(list))
        shownIds.insert(message.id);
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> contactId = cache->contactId();
    QStringList taken;
    qsizetype already = 0;
    std::optional<ChatViewMessage> lastOwn;
    bool ordered = false;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QLPubNubMessage& record = messages[i].payload;
        if (shownIds.contains(record.id)) {
            ++already;
            continue;
        }
        if (const auto failed = unknown.constFind(record.contactId); failed != unknown.constEnd()) {
            failures[i] = *failed;
            continue;
        }
        if (!record.content) {
            failures[i] = std::make_exception_ptr(FormatException("A text message without content"));
            continue;
        }
        ChatViewMessage shown = chatTextMessage(userUiType(senders.value(record.contactId)), messages[i].createdAt.value_or(0),
                                                record.id, *record.content);
        shown.timetoken = timetokens.value(i);
        // As `withMessage` does, in place: once in order, each text keeps the list in order.
        if (ordered) {
            list.insert(orderedPosition(list, shown), shown);
        } else {
            list = withMessage(std::move(list), shown);
            ordered = true;
        }
        shownIds.insert(record.id);
        taken.append(record.id);
        if (contactId && shown.author.id == *contactId)
            lastOwn = shown;
    }
    if (already)
        rest::Log::i(logTag(), QString::number(already) + u" text messages already received, ignoring."_s);
    if (taken.isEmpty())
        co_return failures;
    setState(std::move(list));
    // The member's own texts move the delivered marker; the newest of them is where it ends.
    if (lastOwn)
        updateStateWith(*lastOwn);
    if (!contactId)
        co_return failures;

    QStringList unread;
    for (const QString& id : std::as_const(taken)) {
        const auto receipt = co_await cache->getReceipt(id, *contactId);
        if (receipt && receipt->downloadedAt && receipt->readAt)
            continue;
        if (!receipt || !receipt->downloadedAt)
            sendDownloadReceipt(id, *contactId);
        unread.append(id);
    }
    if (unread.isEmpty())
        co_return failures;
    if (const auto conversation = cache->getConversationByChannel(m_channel)) {
        const auto chatUnread = m_ref.notifier(QLUnreadMessageStateFamily(conversation->dto.contextString));
        co_await chatUnread->addIds(unread);
    }
    const auto allUnread = m_ref.notifier(qLAllUnreadMessageStateProvider);
    co_await allUnread->setNewEnvelopes(m_channel, unread);
    co_return failures;
}

void QLSecureMessagingContentState::prependSystemLine(const QString& id, qint64 createdAt, const QString& text)
{
    if (holds(id))
        return;
    QList<ChatViewMessage> list = state();
    list.prepend(chatSystemMessage(createdAt, id, text));
    setState(std::move(list));
}

QCoro::Task<void> QLSecureMessagingContentState::onReceiveChatInvitation(QLMessage message)
{
    const auto self = shared_from_this();
    const QLPubNubMessage& record = message.payload;
    if (holds(record.id))
        co_return;
    const rest::QLContact inviter = co_await senderOf(record.contactId);
    const auto chatTexts = texts();
    if (!record.newToChatIds)
        co_return;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    QList<std::optional<rest::QLContact>> invited;
    for (qint64 id : *record.newToChatIds)
        invited.append(cache->getContactById(QString::number(id)));
    spawn(m_ref.notifier(QLSecureMessagingUsersStateFamily(m_channel))->onReceiveInviteMessage(message));
    prependSystemLine(record.id, message.createdAt.value_or(0),
                      invitedString(invited, *chatTexts, inviter, m_ref.read(qlChatUserProvider)));
}

QCoro::Task<void> QLSecureMessagingContentState::onReceiveJoinOrLeaveMessage(QLMessage message)
{
    const auto self = shared_from_this();
    const QLPubNubMessage& record = message.payload;
    if (holds(record.id))
        co_return;
    const rest::QLContact sender = co_await senderOf(record.contactId);
    const auto chatTexts = texts();
    const bool join = record.type == QLPubNubMessageType::join;
    QString text;
    if (isMember(sender.dto.id, m_ref.read(qlChatUserProvider)))
        text = join ? chatTexts->youJoinedChat() : chatTexts->youLeftChat();
    else {
        const QString name = fullNameActivated(sender, *chatTexts);
        text = join ? chatTexts->joinedChat(isolated(name)) : chatTexts->leftChat(isolated(name));
    }
    prependSystemLine(record.id, message.createdAt.value_or(0), text);
}

QCoro::Task<void> QLSecureMessagingContentState::onReceiveNameChange(QLMessage message, QString newName)
{
    const auto self = shared_from_this();
    const QLPubNubMessage& record = message.payload;
    if (holds(record.id))
        co_return;
    m_ref.notifier(QLChatNameStateFamily(m_channel))->setName(newName);
    const rest::QLContact sender = co_await senderOf(record.contactId);
    const auto chatTexts = texts();
    const QString by = isMember(sender.dto.id, m_ref.read(qlChatUserProvider)) ? chatTexts->you()
                                                                               : isolated(fullNameActivated(sender, *chatTexts));
    prependSystemLine(record.id, message.createdAt.value_or(0), chatTexts->changedNameToX(by, isolated(newName)));
}

QCoro::Task<void> QLSecureMessagingContentState::sendMessage(QString text)
{
    const auto self = shared_from_this();
    const auto chatTexts = texts();
    ChatViewMessage message =
        chatTextMessage(m_ref.read(qlChatUserProvider), m_ref.read(clockProvider)->nowMsSinceEpoch(),
                        QUuid::createUuid().toString(QUuid::WithoutBraces), text, ChatViewMessageStatus::sending);
    setState(withMessage(state(), message));
    const auto pubSub = m_ref.read(qlPubNubServiceProvider);
    std::exception_ptr failure;
    try {
        QLOutgoingText outgoing;
        outgoing.id = message.id;
        outgoing.text = message.text;
        outgoing.createdAt = message.createdAt;
        co_await pubSub->sendTextMessage(m_channel, outgoing);
        message.status = ChatViewMessageStatus::sent;
        const QString pushText = chatTexts->newSecureMessage();
        co_await pubSub->sendChannelNotification(pushText, m_channel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        message.status = ChatViewMessageStatus::error;
        rest::Log::e(logTag(), u"sendMessage"_s, failure);
    }
    updateStateWith(message);
}

QCoro::Task<void> QLSecureMessagingContentState::resendMessage(ChatViewMessage message)
{
    const auto self = shared_from_this();
    // The placeholder is not a message: there is nothing to send.
    if (isFetchingPlaceholder(message) || message.kind != ChatViewMessageKind::text)
        co_return;
    const qint64 now = m_ref.read(clockProvider)->nowMsSinceEpoch();
    ChatViewMessage copy = message;
    copy.status = ChatViewMessageStatus::sending;
    copy.createdAt = now;
    updateStateWith(copy);
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    std::exception_ptr failure;
    try {
        QLOutgoingText outgoing;
        outgoing.id = copy.id;
        outgoing.text = copy.text;
        outgoing.createdAt = now;
        const auto pubSub = m_ref.read(qlPubNubServiceProvider);
        co_await pubSub->sendTextMessage(m_channel, outgoing);
        copy.status = ChatViewMessageStatus::delivered;
        updateStateWith(copy);
        co_await cache->setMessageState(copy.id, QLPubNubMessageState::delivered);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    ChatViewMessage failed = message;
    failed.status = ChatViewMessageStatus::error;
    failed.createdAt = now;
    updateStateWith(failed);
    try {
        co_await cache->setMessageState(message.id, QLPubNubMessageState::error);
    } catch (...) {
        rest::Log::e(logTag(), u"retrySendingMessage"_s, std::current_exception());
    }
    rest::Log::e(logTag(), u"retrySendingMessage"_s, failure);
}

QCoro::Task<void> QLSecureMessagingContentState::deleteMessage(ChatViewMessage message)
{
    const auto self = shared_from_this();
    QList<ChatViewMessage> list = state();
    const qsizetype at = list.indexOf(message);
    if (at < 0 || isFetchingPlaceholder(message)) {
        // The id only: the text of an end-to-end message stays out of the log.
        rest::Log::i(logTag(), u"did not remove the message: "_s + message.id);
        co_return;
    }
    list.removeAt(at);
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    co_await cache->deleteMessage(message.id);
    m_failed.removeIf([&](const ChatViewMessage& failed) { return failed.id == message.id; });
    setState(std::move(list));
}

QCoro::Task<void> QLSecureMessagingContentState::showActionSheetForErrorMessage(ChatViewMessage message)
{
    const auto self = shared_from_this();
    if (message.status != ChatViewMessageStatus::error || isFetchingPlaceholder(message))
        co_return;
    const auto presenter = m_ref.read(qlFailedMessagePresenterProvider);
    if (!presenter) {
        rest::Log::w(logTag(), u"No sheet presenter for a failed message"_s);
        co_return;
    }
    const auto chatTexts = texts();
    const QString title = chatTexts->errorOccurredPleaseTryAgain();
    const QString resendText = chatTexts->resend();
    const QString deleteText = chatTexts->delete_();
    const QString cancelText = chatTexts->cancel();
    const QLSheetAction action = co_await presenter->showFailedMessageSheet(title, resendText, deleteText, cancelText);
    switch (action) {
    case QLSheetAction::delete_:
        co_await deleteMessage(message);
        break;
    case QLSheetAction::resend:
        co_await resendMessage(message);
        break;
    case QLSheetAction::cancel:
        rest::Log::i(logTag(), u"user cancelled resending message"_s);
        break;
    }
}

void QLSecureMessagingContentState::updateStateWith(const ChatViewMessage& message)
{
    QList<ChatViewMessage> list = state();
    const qsizetype at = indexOfId(list, message.id);
    if (at >= 0) {
        const bool wasError = list[at].status == ChatViewMessageStatus::error;
        list[at] = message;
        if (message.status != ChatViewMessageStatus::error) {
            if (wasError && at > 0) {
                // Taken out and put first (moving it in place trips a false warning of GCC 12).
                ChatViewMessage resent = list.takeAt(at);
                list.prepend(std::move(resent));
            }
            if (receiptsOn()) {
                const qsizetype marker = indexOfId(list, deliveredMarkerId());
                if (marker >= 0)
                    list.removeAt(marker);
                list.prepend(deliveredMarker(message));
            }
        }
    }
    list = sorted(std::move(list));
    m_failed = failedOf(list);
    setState(std::move(list));
}

} // namespace ql::sm
