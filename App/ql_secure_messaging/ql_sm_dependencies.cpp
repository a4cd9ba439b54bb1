/*
 * Adapts two narrow interfaces to the engine parts that do the work: a join goes to the chat
 * facade, and the end of a subscription goes to the publish/subscribe service. Each adapter stores
 * just a Ref and looks its target up inside the call, so creating an adapter through its provider
 * reads neither target.
 */
#include "ql_secure_messaging/ql_sm_dependencies.h"

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging.h"

namespace ql::sm {

namespace {

/// Joins through the facade (which also caches the conversation).
class FacadeChatJoiner final : public QLChatJoiner {
public:
    explicit FacadeChatJoiner(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<rest::QLJoinChatDto> joinChat(QString channelName, QString contextString) override
    {
        // The local shared pointer keeps the facade alive in the coroutine frame until the join
        // has finished.
        const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
        const QLJoinResult joined = co_await facade->joinChat(channelName, contextString);
        co_return joined.reply;
    }

private:
    Ref m_ref;
};

class PubSubChannelUnsubscriber final : public QLChannelUnsubscriber {
public:
    explicit PubSubChannelUnsubscriber(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> unsubscribeChannel(QString channel) override
    {
        // Nothing here suspends: whoever awaits the task waits no longer than this call takes to
        // return.
        m_ref.read(qlPubNubServiceProvider)->unsubscribeChannel(channel);
        co_return;
    }

private:
    Ref m_ref;
};

} // namespace

const Provider<std::shared_ptr<QLChatJoiner>> qlChatJoinerProvider("qlChatJoinerProvider",
                                                                   [](Ref& ref) -> std::shared_ptr<QLChatJoiner> {
                                                                       return std::make_shared<FacadeChatJoiner>(ref);
                                                                   });

const Provider<std::shared_ptr<QLChannelUnsubscriber>>
    qlChannelUnsubscriberProvider("qlChannelUnsubscriberProvider", [](Ref& ref) -> std::shared_ptr<QLChannelUnsubscriber> {
        return std::make_shared<PubSubChannelUnsubscriber>(ref);
    });

} // namespace ql::sm
