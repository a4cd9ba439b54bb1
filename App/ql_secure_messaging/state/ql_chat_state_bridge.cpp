#include "ql_secure_messaging/state/ql_chat_state_bridge.h"

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"

namespace ql::sm {

namespace {

class ChatStateBridge final : public QLPubSubChatState {
public:
    explicit ChatStateBridge(Ref ref) : m_ref(std::move(ref)) {}

    std::optional<QDateTime> lastMessageTimestamp(const QString& channel) override
    {
        return m_ref.read(QLChatLastMessageTimestampStateFamily(channel));
    }
    void updateLastTimestamp(const QString& channel, const QLMessage& message) override
    {
        m_ref.notifier(QLChatLastMessageTimestampStateFamily(channel))->updateLastTimestamp(message);
    }
    QCoro::Task<void> onReceiveJoinOrLeaveMessage(QString channel, QLMessage message) override
    {
        co_await content(channel)->onReceiveJoinOrLeaveMessage(std::move(message));
    }
    QCoro::Task<void> onReceiveTextMessage(QString channel, QLMessage message, qint64 timetoken) override
    {
        co_await content(channel)->onReceiveTextMessage(std::move(message), timetoken);
    }
    QCoro::Task<QList<std::exception_ptr>> onReceiveTextMessages(QString channel, QList<QLMessage> messages,
                                                                 QList<qint64> timetokens) override
    {
        co_return co_await content(channel)->onReceiveTextMessages(std::move(messages), std::move(timetokens));
    }
    QCoro::Task<void> downloadReceiptsSettled(QString channel) override { co_await content(channel)->downloadReceiptsSettled(); }
    QCoro::Task<void> onReceiveChatInvitation(QString channel, QLMessage message) override
    {
        co_await content(channel)->onReceiveChatInvitation(std::move(message));
    }
    QCoro::Task<void> onReceiveNameChange(QString channel, QLMessage message, QString newName) override
    {
        co_await content(channel)->onReceiveNameChange(std::move(message), std::move(newName));
    }
    QCoro::Task<void> onReceiveBatchHistory(QString channel, QList<ChatViewMessage> messages) override
    {
        co_await content(channel)->onReceiveBatchHistory(std::move(messages));
    }
    QCoro::Task<void> onReceiveJoinMessage(QString channel, QLMessage message) override
    {
        const auto users = m_ref.notifier(QLSecureMessagingUsersStateFamily(channel));
        co_await users->onReceiveJoinMessage(std::move(message));
    }
    QCoro::Task<void> onReceiveLeaveMessage(QString channel, QLMessage message) override
    {
        const auto users = m_ref.notifier(QLSecureMessagingUsersStateFamily(channel));
        co_await users->onReceiveLeaveMessage(std::move(message));
    }
    QCoro::Task<void> onReceiveTypingPayload(QString chatChannel, BaseMessage envelope) override
    {
        const auto typing = m_ref.notifier(QLSecureMessagingTypingStateFamily(chatChannel));
        co_await typing->onReceiveTypingPayload(std::move(envelope));
    }
    QCoro::Task<void> onReceiveReceiptPayload(QString chatChannel, QString messageId, BaseMessage envelope) override
    {
        co_await onReceiveReceiptRecord(m_ref, std::move(chatChannel), std::move(messageId), std::move(envelope));
    }
    void invalidateUserAwayState(const QString& contactId) override { m_ref.invalidate(QLSMUserAwayStateFamily(contactId)); }
    QCoro::Task<QLConversation> joinChat(QString title, QString contextString) override
    {
        const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
        const QLJoinResult joined = co_await facade->joinChat(title, contextString);
        co_return joined.conversation;
    }
    QCoro::Task<std::optional<rest::QLContact>> getChatContactDetail(QString contactId) override
    {
        const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
        co_return co_await facade->getChatContactDetail(contactId);
    }
    QCoro::Task<void> addChat(QLConversation conversation) override
    {
        m_ref.notifier(qLChatListContentStateProvider)->addChat(std::move(conversation));
        co_return;
    }
    QCoro::Task<std::optional<QList<QLMessage>>> firstHistoryPage(QString channel) override
    {
        const auto controller = m_ref.notifier(QLFetchMessagesControllerFamily(channel));
        if (!controller->isEmpty())
            co_return std::nullopt;
        const QLHistoryPage page = co_await controller->getMorePage();
        co_return page.stored;
    }

private:
    std::shared_ptr<QLSecureMessagingContentState> content(const QString& channel) const
    {
        return m_ref.notifier(QLSecureMessagingContentStateFamily(channel));
    }

    Ref m_ref;
};

} // namespace

std::shared_ptr<QLPubSubChatState> makeChatStateBridge(Ref ref)
{
    return std::make_shared<ChatStateBridge>(std::move(ref));
}

} // namespace ql::sm
