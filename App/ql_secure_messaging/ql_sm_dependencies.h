#pragma once

// What the chat cache and crypto need of parts built elsewhere in the engine: joining a chat (the chat
// facade) and leaving a channel's subscription (the publish/subscribe client). Each is a provider; tests
// override them.

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::sm {

/// Joins a chat on the server and gives the reply (with the chat's key sealed for this device).
class QLChatJoiner {
public:
    virtual ~QLChatJoiner() = default;
    virtual QCoro::Task<rest::QLJoinChatDto> joinChat(QString channelName, QString contextString) = 0;
};

/// Ends the subscription of one chat channel.
class QLChannelUnsubscriber {
public:
    virtual ~QLChannelUnsubscriber() = default;
    virtual QCoro::Task<void> unsubscribeChannel(QString channel) = 0;
};

extern const Provider<std::shared_ptr<QLChatJoiner>> qlChatJoinerProvider;
extern const Provider<std::shared_ptr<QLChannelUnsubscriber>> qlChannelUnsubscriberProvider;

} // namespace ql::sm
