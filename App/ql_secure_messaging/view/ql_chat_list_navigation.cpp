/*
 * Starts the navigations of the chat list by reading what each route needs from the providers and
 * awaiting the matching RouterExtension push.
 */
#include "ql_secure_messaging/view/ql_chat_list_navigation.h"

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_router_extension.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

namespace ql::sm {

// The arguments are taken by value because the coroutine can outlive the caller's expression: the
// chat list spawns it and returns at once.
QCoro::Task<void> chatListOpenChat(Ref ref, QString organizationId, QLConversation conversation)
{
    // The chat route is also handed the cache and the messaging service, which the other two
    // pushes do not take.
    co_await RouterExtension::pushChat(ref.read(qlRouterProvider), std::move(organizationId), std::move(conversation),
                                       ref.read(qlSecureMessagingCacheProvider), ref.read(qlPubNubServiceProvider));
}

QCoro::Task<void> chatListOpenNewChat(Ref ref)
{
    co_await RouterExtension::pushDirectory(ref.read(qlRouterProvider));
}

QCoro::Task<void> chatListOpenAwaySettings(Ref ref, QString organizationId)
{
    co_await RouterExtension::pushAwayMessageSettings(ref.read(qlRouterProvider), std::move(organizationId));
}

} // namespace ql::sm
