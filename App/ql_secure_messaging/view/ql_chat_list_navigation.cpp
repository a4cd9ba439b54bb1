#include "ql_secure_messaging/view/ql_chat_list_navigation.h"

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::sm {

QCoro::Task<void> chatListOpenChat(Ref ref, QString organizationId, QLConversation conversation)
{
    const auto router = ref.read(qlRouterProvider);
    const QVariantMap extra {{u"channel"_s, conversation.dto.channel}, {u"appBarTitle"_s, conversation.dto.channelName}};
    co_await router->push(u"/"_s + organizationId + u"/chat/"_s + conversation.dto.contextString, extra);
}

QCoro::Task<void> chatListOpenNewChat(Ref ref)
{
    const auto router = ref.read(qlRouterProvider);
    co_await router->push(u"/chat/contact/directory"_s);
}

QCoro::Task<void> chatListOpenAwaySettings(Ref ref, QString organizationId)
{
    const auto router = ref.read(qlRouterProvider);
    co_await router->push(u"/chats/"_s + organizationId + u"/settings"_s);
}

} // namespace ql::sm
