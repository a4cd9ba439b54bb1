#pragma once

// What device registration and sign-out need of other engine parts: the publish/subscribe client (its
// subscriptions and key sets) and the chat state notifiers. The provider's default serves the
// publish/subscribe client; the chat states join it as they land; tests override it.

#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::sm {

class QLChatSessionParts {
public:
    virtual ~QLChatSessionParts() = default;
    /// Ends the subscription of every chat channel.
    virtual QCoro::Task<void> unsubscribeAll() = 0;
    /// Makes the publish/subscribe key sets be rebuilt from the chat device record.
    virtual void refreshKeySets() = 0;
    /// Drops the chat states (chat list, unread counts, conversations, receipts, typing, participants,
    /// away states, history paging, directory search) and the publish/subscribe clients and key sets,
    /// so they start empty for the next account.
    virtual void invalidateChatState() = 0;
};

extern const Provider<std::shared_ptr<QLChatSessionParts>> qlChatSessionPartsProvider;

} // namespace ql::sm
