/*
 * Joins a chat when it is opened and sends read receipts for its unread messages while the window
 * is shown. Changes of the user, the unread set and the window's visibility meet in `changed()`,
 * which decides whether to spawn `markRead`. That coroutine reports to `runEnded`, which frees the
 * slot and starts the run that waited. Both sides share the `Alive` record, because the coroutine
 * can outlast the effect.
 */
#include "ql_secure_messaging/view/ql_conversation_effects.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <QStringList>

#include <utility>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

const QString kConversationViewTag = u"QLSecureMessagingView"_s;

/// A set of ids as the log shows it: "{a, b}", sorted.
QString conversationIdSetText(const QSet<QString>& ids)
{
    // A QSet has no defined order, so sorting keeps log lines with the same ids comparable.
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return u"{"_s + sorted.join(u", "_s) + u"}"_s;
}

} // namespace

QCoro::Task<void> conversationOpened(Ref ref, QString channel, QString contextString)
{
    try {
        const auto cache = ref.read(qlSecureMessagingCacheProvider);
        std::shared_ptr<QLConversation> cached = cache->getConversationByContextString(contextString);
        if (!cached)
            co_return;
        QLConversation conversation = *cached;
        if (!conversation.dto.joinedAt) {
            const QString name = ref.read(QLChatNameStateFamily(channel));
            const QLJoinResult joined = co_await ref.read(qlSecureMessagingProvider)->joinChat(name, contextString);
            // The join's result replaces the copy from the cache, so the incident check below
            // works on the joined conversation.
            conversation = joined.conversation;
        }
        if (conversation.dto.chatType == rest::QLChatType::incident && !conversation.hasBeenClosed)
            co_await ref.read(qlSecureMessagingProvider)->getIncidentDetailForConversation(conversation);
    } catch (...) {
        Log::e(kConversationViewTag, u"Exception handling coversation change callback"_s, std::current_exception());
    }
}

QLMarkReadEffect::QLMarkReadEffect(ProviderContainer& container, QString channel, QString contextString, bool windowShown)
    : m_container(container), m_channel(std::move(channel)), m_contextString(std::move(contextString)), m_shown(windowShown)
{
    m_userSubscription = m_container.listen(
        qlChatUserProvider,
        [this](const auto&, const ChatUser& user) {
            // Receipts carry the user id, so ids already sent for one user do not count for
            // another.
            if (user.id != m_userId)
                m_sent.clear();
            m_userId = user.id;
            changed();
        },
        false);
    m_userId = m_container.read(qlChatUserProvider).id;
    m_alive->effect = this;
    m_unreadSubscription = m_container.listen(
        QLUnreadMessageStateFamily(m_contextString),
        [this](const auto&, const AsyncValue<QSet<QString>>& next) {
            // While it reloads the set is not known: the last one stands.
            if (const QSet<QString>* ids = next.valueOrNull()) {
                m_unread = *ids;
                changed();
            }
        },
        false);
    const AsyncValue<QSet<QString>> unreadNow = m_container.read(QLUnreadMessageStateFamily(m_contextString));
    if (const QSet<QString>* ids = unreadNow.valueOrNull())
        m_unread = *ids;
    // Tries the first run with the user id and the unread set read above. While that set is still
    // loading, `m_unread` is empty and nothing is sent.
    changed();
}

QLMarkReadEffect::~QLMarkReadEffect()
{
    // A receipt under way is not cancelled. Its coroutine holds this record too, and sees here
    // that it must neither clear the badge nor call back into the effect.
    m_alive->alive = false;
    m_alive->effect = nullptr;
}

void QLMarkReadEffect::setWindowShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    changed();
}

void QLMarkReadEffect::changed()
{
    // Returns before the keys are recorded, so the same unread set still gets its run once the
    // window is shown.
    if (!m_shown)
        return;
    // One read receipt at a time: what arrives meanwhile goes in the next one (a flood of messages
    // into an open chat makes a few receipts, not one per message with every unread id).
    if (m_alive->running) {
        m_alive->pending = true;
        return;
    }
    // Works on a copy, as `subtract` changes the set in place. With unread {a, b, c} and sent {a,
    // b}, only {c} goes out.
    const QSet<QString> ids = QSet<QString>(m_unread).subtract(m_sent);
    const std::pair<QString, QSet<QString>> keys {m_userId, ids};
    if (m_ranFor == keys)
        return;
    // Recorded even when there is nothing to send. After a failed receipt for {a}, an unread set
    // that empties and then holds {a} again differs from the last keys, so it is tried again.
    m_ranFor = keys;
    if (m_userId.isEmpty() || ids.isEmpty())
        return;
    m_alive->running = true;
    m_alive->pending = false;
    spawn(markRead(m_container.read(screenRefProvider), m_channel, m_contextString, m_userId, ids, m_alive));
}

void QLMarkReadEffect::runEnded(const QSet<QString>& ids, bool sent)
{
    // Cleared before `changed()`, which would otherwise just mark itself pending again. The sent
    // ids are added first too: if c arrived while {a, b} was being sent, the next receipt carries
    // only {c}.
    m_alive->running = false;
    if (sent)
        m_sent.unite(ids);
    // A failed receipt is not sent again for the same ids; a change that came meanwhile runs.
    if (std::exchange(m_alive->pending, false))
        changed();
}

QCoro::Task<void> QLMarkReadEffect::markRead(Ref ref, QString channel, QString contextString, QString userId, QSet<QString> ids,
                                             std::shared_ptr<Alive> alive)
{
    bool sent = false;
    try {
        Log::d(kConversationViewTag, u"Trying to mark messages as read: "_s + conversationIdSetText(ids));
        QStringList list(ids.begin(), ids.end());
        std::sort(list.begin(), list.end());
        co_await ref.read(qlPubNubServiceProvider)->sendReadReceipt(channel, list, userId);
        // Set right after the await, so an exception while clearing the badge does not make a
        // delivered receipt count as failed.
        sent = true;
        if (alive->alive) {
            ref.notifier(qLAllUnreadMessageStateProvider)->removeUnreadFromChannel(contextString, ids);
            ref.invalidate(QLUnreadMessageStateFamily(contextString));
        }
    } catch (...) {
        Log::e(kConversationViewTag, u"markRead error. MessageIds: "_s + conversationIdSetText(ids), std::current_exception());
    }
    // Kept outside the try block so that a failure also ends the run; otherwise `running` would
    // stay true and block all later receipts.
    if (alive->alive && alive->effect)
        alive->effect->runEnded(ids, sent);
}

} // namespace ql::sm
