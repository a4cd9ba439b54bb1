#include "ql_secure_messaging/ql_sm_dependencies.h"

#include "kernel/errors.h"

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

class NoChannelUnsubscriber final : public QLChannelUnsubscriber {
public:
    QCoro::Task<void> unsubscribeChannel(QString) override
    {
        throw UnsupportedError("Publish/subscribe is not available");
        co_return;
    }
};

} // namespace

const Provider<std::shared_ptr<QLChatJoiner>> qlChatJoinerProvider(
    "qlChatJoinerProvider", [](Ref&) -> std::shared_ptr<QLChatJoiner> { return std::make_shared<NoChatJoiner>(); });

const Provider<std::shared_ptr<QLChannelUnsubscriber>> qlChannelUnsubscriberProvider(
    "qlChannelUnsubscriberProvider",
    [](Ref&) -> std::shared_ptr<QLChannelUnsubscriber> { return std::make_shared<NoChannelUnsubscriber>(); });

} // namespace ql::sm
