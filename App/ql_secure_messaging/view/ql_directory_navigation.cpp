/*
 * Builds the chat routes and moves the router between them, either back to an organization's chat
 * list or from the current page to a chat.
 */
#include "ql_secure_messaging/view/ql_directory_navigation.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::sm {

QString chatListLocation(const QString& organizationId)
{
    return u"/chats/"_s + organizationId;
}

QString chatLocation(const QString& organizationId, const QString& contextString)
{
    return u"/"_s + organizationId + u"/chat/"_s + contextString;
}

QCoro::Task<void> popUntilChatList(router::AppRouter& router, QString organizationId)
{
    const QString target = chatListLocation(organizationId);
    // The last page is never popped, even when the list is not found; a refused pop ends the loop,
    // which would otherwise repeat.
    while (router.depth() > 1 && router.location() != target) {
        if (!co_await router.pop())
            break;
    }
}

QCoro::Task<void> replaceWithChat(router::AppRouter& router, QString organizationId, QLConversation conversation)
{
    const QVariantMap extra {{u"channel"_s, conversation.dto.channel}, {u"appBarTitle"_s, conversation.dto.channelName}};
    co_await router.pop();
    co_await router.push(chatLocation(organizationId, conversation.dto.contextString), extra);
}

} // namespace ql::sm
