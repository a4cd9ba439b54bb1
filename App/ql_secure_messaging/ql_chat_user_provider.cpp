/*
 * Works out who the signed-in member is for the chat view, going from the account's own contact to
 * the chat cache and then back to the account's names.
 */
#include "ql_secure_messaging/ql_chat_user_provider.h"

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

namespace ql::sm {

const Provider<ChatUser> qlChatUserProvider("qlChatUserProvider", [](Ref& ref) {
    const auto accounts = ref.watch(rest::qlInterceptorCacheProvider);
    const auto& me = accounts->currentAccount().me;
    if (!me)
        return ChatUser {};
    // Read, not watched, so a change of the chat cache alone does not rebuild the user.
    const auto cache = ref.read(qlSecureMessagingCacheProvider);
    if (const auto contact = cache->getContactById(me->contactId))
        return userUiType(*contact);
    return ChatUser {me->contactId, me->firstName, me->lastName, ChatUserMetadata {true, {}}};
});

} // namespace ql::sm
