#pragma once

// What device registration and sign-out need of other engine parts: the publish/subscribe client (its
// subscriptions and key sets) and the chat state notifiers. The provider's default serves both; tests
// override it.

#include "kernel/errors.h"
#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::sm {

/// One member's chat session, from the chat start to the sign-out. Chat work (a request, a catch-up, a
/// receipt) keeps the session it began in and stops at its next resumption once that has ended, so
/// nothing of it reaches the next member's store or goes out as the next member.
class QLChatSession {
public:
    bool hasEnded() const { return m_ended; }
    void end() { m_ended = true; }

private:
    bool m_ended = false;
};

/// Work of a chat session that has ended (a sign-out): it stops quietly, its result belongs to nobody.
class QLChatSessionEnded : public StateError {
public:
    using StateError::StateError;
};

/// Whether `failure` is the end of its chat session (logged by nobody).
bool isChatSessionEnded(const std::exception_ptr& failure);

/// The current chat session; ending the chat work ends it, and the next read begins a new one.
extern const Provider<std::shared_ptr<QLChatSession>> qlChatSessionProvider;

class QLChatSessionParts {
public:
    virtual ~QLChatSessionParts() = default;
    /// Ends the publish/subscribe side of the member's chat work at once: every subscription, catch-up
    /// and push registration, and the clients (requests under way, retries). The states stay until
    /// `invalidateChatState`.
    virtual void endChatWork() = 0;
    /// Makes the publish/subscribe key sets be rebuilt from the chat device record.
    virtual void refreshKeySets() = 0;
    /// Ends the publish/subscribe work begun since `endChatWork`, and drops the chat states (chat list,
    /// unread counts, conversations, receipts, typing, participants, away states, history paging,
    /// directory search) and the publish/subscribe clients and key sets, so they start empty for the
    /// next account.
    virtual void invalidateChatState() = 0;
};

extern const Provider<std::shared_ptr<QLChatSessionParts>> qlChatSessionPartsProvider;

} // namespace ql::sm
