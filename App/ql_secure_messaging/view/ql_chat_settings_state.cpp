/*
 * Runs the leave action and the mute switch of one chat as coroutines started from QML calls. Both
 * objects look the chat up by context string in the messaging cache and fall back to a
 * conversation holding only that string, so the string has to be set before an action starts.
 * Leaving goes through the messaging service, then the chat list held in memory, then navigation.
 * The mute switch shows its new value at once and stores it afterwards, while the busy flag turns
 * further changes away.
 */
#include "ql_secure_messaging/view/ql_chat_settings_state.h"

#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_router_extension.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "ql_ui_toolkit/busy_action.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::sm {

// QML creates the object through this constructor, so the container comes from the global QML
// setup; with a null one the actions do nothing.
QLChatSettingsState::QLChatSettingsState(QObject* parent) : QLChatSettingsState(qmlProviderContainer(), parent) {}

QLChatSettingsState::QLChatSettingsState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container)
{
}

void QLChatSettingsState::setContextString(const QString& contextString)
{
    if (contextString == m_contextString)
        return;
    m_contextString = contextString;
    Q_EMIT contextStringChanged();
}

void QLChatSettingsState::leave(const QJSValue& done)
{
    spawn(ui::runThenCallDone(QPointer<QObject>(this), runLeave(), done));
}

QCoro::Task<void> QLChatSettingsState::runLeave()
{
    if (!m_container)
        co_return;
    // Container and context string are copied to locals, and no member is read after the first
    // suspension. The container itself has to outlive the coroutine.
    ProviderContainer* container = m_container;
    const QString contextString = m_contextString;
    const auto cache = container->read(qlSecureMessagingCacheProvider);
    const std::shared_ptr<QLConversation> held = cache->getConversationByContextString(contextString);
    QLConversation conversation;
    if (held)
        conversation = *held;
    else
        conversation.dto.contextString = contextString;

    // An exception here leaves the chat list and the route as they were, since nothing in this
    // coroutine catches it.
    co_await container->read(qlSecureMessagingProvider)->leaveChat(contextString);
    // Only a chat list that exists is changed: reading it would fetch every chat.
    if (container->exists(qLChatListContentStateProvider))
        container->notifier(qLChatListContentStateProvider)->leaveChat(conversation);
    const QString organizationId = container->read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId;
    co_await RouterExtension::popUntilChatList(container->read(qlRouterProvider), organizationId);
}

QLChatMuteState::QLChatMuteState(QObject* parent) : QLChatMuteState(qmlProviderContainer(), parent) {}

QLChatMuteState::QLChatMuteState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

void QLChatMuteState::setContextString(const QString& contextString)
{
    if (contextString == m_contextString)
        return;
    m_contextString = contextString;
    Q_EMIT contextStringChanged();
    if (!m_container)
        return;
    const auto held = m_container->read(qlSecureMessagingCacheProvider)->getConversationByContextString(contextString);
    // A chat that is not in the cache counts as not muted.
    const bool muted = held && held->mutedNotifications;
    if (muted != m_muted) {
        m_muted = muted;
        Q_EMIT mutedChanged();
    }
}

void QLChatMuteState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

bool QLChatMuteState::setMuted(bool muted)
{
    if (m_busy || !m_container)
        return false;
    // Set before the coroutine is spawned: if that ended before `spawn` returned, setting it
    // afterwards would leave the switch busy for good.
    setBusy(true);
    if (m_muted != muted) {
        m_muted = muted;
        Q_EMIT mutedChanged();
    }
    spawn(runChange(muted));
    return true;
}

QCoro::Task<void> QLChatMuteState::runChange(bool muted)
{
    // The object may be destroyed during an await. The chat to change is fixed before the first
    // one, so only the final busy reset needs this guard.
    QPointer<QLChatMuteState> self(this);
    ProviderContainer* container = m_container;
    const auto cache = container->read(qlSecureMessagingCacheProvider);
    const std::shared_ptr<QLConversation> held = cache->getConversationByContextString(m_contextString);
    QLConversation conversation;
    if (held)
        conversation = *held;
    else
        conversation.dto.contextString = m_contextString;
    conversation.mutedNotifications = muted;
    try {
        // Stored first: when this throws, the push channel is left alone.
        co_await cache->updateConversationNotificationSetting(conversation);
        const auto pubSub = container->read(qlPubNubServiceProvider);
        if (muted)
            co_await pubSub->removeChatPushChannel(conversation);
        else
            co_await pubSub->addChatPushChannel(conversation);
    } catch (...) {
        const QString change = muted ? u"muted"_s : u"unmuted"_s;
        Log::e(logTag(), u"Exception when trying to change "_s + conversation.dto.channelName + u" to "_s + change,
               std::current_exception());
    }
    // Reached after success and failure alike, because the handler above swallows the exception;
    // otherwise `setMuted` would refuse every later change.
    if (self)
        self->setBusy(false);
}

} // namespace ql::sm
