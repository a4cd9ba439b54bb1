/*
 * Supplies the default answers of a push client and the ways a push enters it: foreground pushes
 * leave as a signal, background ones go to the registered handler, and the launch push waits until
 * it is asked for.
 */
#include "platform/push/push_client.h"

namespace ql {

QCoro::Task<void> PushClient::initializeApp()
{
    co_return;
}

QCoro::Task<PushAuthorizationStatus> PushClient::requestPermission(PushPermissionRequest)
{
    co_return PushAuthorizationStatus::authorized;
}

QCoro::Task<std::optional<RemoteMessage>> PushClient::getInitialMessage()
{
    // The exchange empties the member; a plain move would leave the optional engaged.
    co_return std::exchange(m_initial, std::nullopt);
}

QCoro::Task<void> PushClient::deliverBackground(RemoteMessage message)
{
    if (!m_background)
        co_return;
    // The copy lives in the coroutine, so registering another handler during the await cannot
    // destroy the running one.
    const BackgroundHandler handler = m_background;
    co_await handler(std::move(message));
}

bool PushClient::deliverPublishedPush(const json::Json& published, std::optional<QString> messageId)
{
    if (!published.is_object())
        return false;
    const json::Json* data = &published;
    // For {"pn_fcm":{"android":{"data":{"a":"1","n":2}}}} the walk ends at the innermost object,
    // and the push carries only "a".
    for (const char* key : {"pn_fcm", "android", "data"}) {
        const auto found = data->find(key);
        if (found == data->end() || !found->is_object())
            return false;
        data = &*found;
    }
    RemoteMessage push;
    push.messageId = std::move(messageId);
    for (auto member = data->begin(); member != data->end(); ++member) {
        if (member->is_string())
            push.data[member.key()] = *member;
    }
    deliverForeground(push);
    return true;
}

} // namespace ql
