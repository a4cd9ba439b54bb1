#include "ql_secure_messaging/ql_chat_session_parts.h"

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"

namespace ql::sm {

namespace {

/// The publish/subscribe client's part; chat states are not built yet, so only the clients and key sets
/// are dropped for the next account.
class PubSubSessionParts final : public QLChatSessionParts {
public:
    explicit PubSubSessionParts(Ref ref) : m_ref(std::move(ref)) {}

    QCoro::Task<void> unsubscribeAll() override
    {
        m_ref.read(qlPubNubServiceProvider)->unsubscribeAll();
        co_return;
    }
    void refreshKeySets() override { refreshPubSubKeySets(m_ref); }
    void invalidateChatState() override
    {
        refreshPubSubKeySets(m_ref);
        m_ref.invalidate(qlPubSubChatStateProvider);
    }

private:
    Ref m_ref;
};

} // namespace

const Provider<std::shared_ptr<QLChatSessionParts>> qlChatSessionPartsProvider(
    "qlChatSessionPartsProvider",
    [](Ref& ref) -> std::shared_ptr<QLChatSessionParts> { return std::make_shared<PubSubSessionParts>(ref); });

} // namespace ql::sm
