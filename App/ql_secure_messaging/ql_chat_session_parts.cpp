#include "ql_secure_messaging/ql_chat_session_parts.h"

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/state/ql_chat_state.h"

namespace ql::sm {

namespace {

/// The publish/subscribe client and the chat states.
class PubSubSessionParts final : public QLChatSessionParts {
public:
    explicit PubSubSessionParts(Ref ref) : m_ref(std::move(ref)) {}

    void endChatWork() override
    {
        // The service outlives the account: its subscriptions, catch-ups and push registration must not
        // carry over.
        m_ref.read(qlPubNubServiceProvider)->endSession();
    }
    void refreshKeySets() override { refreshPubSubKeySets(m_ref); }
    void invalidateChatState() override
    {
        invalidateChatStates(m_ref);
        // Work begun since the sign-out began (a screen still open) ends too.
        m_ref.read(qlPubNubServiceProvider)->endSession();
        m_ref.invalidate(qlPubNubProvider);
        m_ref.invalidate(qlDevPubNubProvider);
        refreshPubSubKeySets(m_ref);
        m_ref.invalidate(qlPubSubChatStateProvider);
    }

private:
    Ref m_ref;
};

} // namespace

bool isChatSessionEnded(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const QLChatSessionEnded&) {
        return true;
    } catch (...) {
        return false;
    }
}

const Provider<std::shared_ptr<QLChatSession>> qlChatSessionProvider("qlChatSessionProvider",
                                                                     [](Ref&) { return std::make_shared<QLChatSession>(); });

const Provider<std::shared_ptr<QLChatSessionParts>>
    qlChatSessionPartsProvider("qlChatSessionPartsProvider", [](Ref& ref) -> std::shared_ptr<QLChatSessionParts> {
        return std::make_shared<PubSubSessionParts>(ref);
    });

} // namespace ql::sm
