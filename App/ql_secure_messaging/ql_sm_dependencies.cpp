#include "ql_secure_messaging/ql_sm_dependencies.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"

namespace ql::sm {

namespace {

class NoChatJoiner final : public QLChatJoiner {
public:
    QCoro::Task<rest::QLJoinChatDto> joinChat(QString, QString) override
    {
        throw UnsupportedError("Joining a chat is not available");
        co_return {};
    }
};

class PubSubChannelUnsubscriber final : public QLChannelUnsubscriber {
public:
    explicit PubSubChannelUnsubscriber(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> unsubscribeChannel(QString channel) override
    {
        m_ref.read(qlPubNubServiceProvider)->unsubscribeChannel(channel);
        co_return;
    }

private:
    Ref m_ref;
};

} // namespace

const Provider<std::shared_ptr<QLChatJoiner>> qlChatJoinerProvider(
    "qlChatJoinerProvider", [](Ref&) -> std::shared_ptr<QLChatJoiner> { return std::make_shared<NoChatJoiner>(); });

const Provider<std::shared_ptr<QLChannelUnsubscriber>> qlChannelUnsubscriberProvider(
    "qlChannelUnsubscriberProvider",
    [](Ref& ref) -> std::shared_ptr<QLChannelUnsubscriber> { return std::make_shared<PubSubChannelUnsubscriber>(ref); });

} // namespace ql::sm
