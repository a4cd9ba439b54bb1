/*
 * Derives the members' away status by replaying the organisation channel's history. The channel
 * comes from the chat device record and the messages from that channel's fetch controller. A first
 * pass keeps one away record per sender, a second lays these records over the contacts, and one
 * save at the end stores them all.
 */
#include "ql_secure_messaging/ql_secure_messaging.h"

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::sm {

QCoro::Task<void> QLSecureMessaging::handleAwayMessageHistory()
{
    const Alive alive = aliveGuard();
    try {
        const auto& device = m_cache->device();
        if (!device || !device->pubNub || device->pubNub->channel.isEmpty())
            co_return;
        // A copy, because a sign-out can reset the device record while the history loads.
        const QString channel = device->pubNub->channel;
        const auto controller = m_ref.notifier(QLFetchMessagesControllerFamily(channel));
        const QList<QLMessage> history = co_await controller->getAll();
        alive.check();
        // The newest away record of each sender, senders in the order they first appear.
        QStringList senders;
        QHash<QString, QLMessage> newest;
        for (const QLMessage& message : history) {
            if (message.payload.type != QLPubNubMessageType::awayMessage)
                continue;
            const QString& sender = message.payload.contactId;
            const auto held = newest.constFind(sender);
            // Records of one sender at 100, 300 and 200 leave the one at 300. Equal times keep the
            // record met first, and a missing time counts as 0.
            if (held == newest.cend()) {
                senders.append(sender);
                newest.insert(sender, message);
            } else if (message.createdAt.value_or(0) > held->createdAt.value_or(0)) {
                newest.insert(sender, message);
            }
        }
        const QString own = m_ref.read(qlChatUserProvider).id;
        const auto state = m_ref.read(qlPubSubChatStateProvider);
        QList<rest::QLContact> contacts;
        for (const QString& sender : senders) {
            const QLPubNubMessage& record = newest.value(sender).payload;
            std::optional<rest::QLContact> contact = m_cache->getContactById(sender);
            if (!contact) {
                // Asked from the server only when neither memory nor the store has the contact. A
                // failure here goes to the catch below, before the collected contacts are saved.
                contact = co_await getChatContactDetail(sender);
                alive.check();
            }
            contact->awayMessage = record.awayMessage;
            contact->awayEnabled = record.awayEnabled.value_or(false);
            contacts.append(*contact);
            // For the member's own id the cache answers with its separate away values, not with
            // the contact list, so these have to be set as well.
            if (!own.isEmpty() && sender == own) {
                co_await m_cache->setChatAwayMessage(record.awayMessage);
                alive.check();
                co_await m_cache->setChatAwayMessageEnabled(record.awayEnabled.value_or(false));
                alive.check();
            }
            state->invalidateUserAwayState(sender);
        }
        co_await m_cache->saveContacts(contacts);
    } catch (...) {
        // An ended session is an expected stop, so it is not logged, but it is rethrown like other
        // failures.
        if (!isChatSessionEnded(std::current_exception()))
            rest::Log::e(logTag(), QString(), std::current_exception());
        throw;
    }
}

} // namespace ql::sm
