/*
 * Runs the message field of a conversation: it sends the text, tells the other side about typing
 * and switches the field off when the chat is closed. An edit sends typing true once and restarts
 * an idle timer that sends false. A send clears the field first and then awaits either the given
 * callback or the conversation. Leaving goes through a hook on the route, or through back() where
 * no hook is installed, and both use the retrying stop. The channel has to be set before start(),
 * which creates the timer and the subscription that the other methods rely on.
 */
#include "ql_secure_messaging/view/ql_messaging_input.h"

#include "kernel/async/retry.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/view/ql_conversation_view.h"

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

const QString kMessagingInputTag = u"QLMessagingTextField"_s;

// Typing signals are spawned and not awaited by the input, so a failure is logged here and does
// not disturb the editing.
QCoro::Task<void> inputSendTyping(Ref ref, bool typing, QString channel)
{
    try {
        co_await ref.read(qlPubNubServiceProvider)->sendTypingIndicator(typing, channel);
    } catch (...) {
        Log::w(kMessagingInputTag, u"Typing signal failed"_s, std::current_exception());
    }
}

QCoro::Task<std::optional<qint64>> inputTypingFalseAttempt(std::shared_ptr<QLPubNubService> service, QString channel)
{
    co_return co_await service->sendTypingIndicator(false, channel);
}

bool inputRetryEveryFailure(const std::exception_ptr&)
{
    return true;
}

/// The route's leave hook: the typing stop goes on by itself, the route goes at once.
QCoro::Task<bool> inputLeaveHook(Ref ref, QString channel)
{
    spawn(sendTypingStoppedWithRetry(ref, channel));
    co_return true;
}

QCoro::Task<void> inputPop(Ref ref)
{
    co_await ref.read(qlRouterProvider)->pop();
}

// Takes the callback by value, so the coroutine frame keeps it and its captures alive during the
// send, even if the input and its member are destroyed meanwhile.
QCoro::Task<void> inputSendThrough(QLMessagingInputState::OnSend onSend, QString text)
{
    co_await onSend(std::move(text));
}

} // namespace

QCoro::Task<void> sendTypingStoppedWithRetry(Ref ref, QString channel)
{
    const auto service = ref.read(qlPubNubServiceProvider);
    // Nothing has to be taken back when the last flag sent was not true, so leaving without having
    // typed costs no request.
    if (!service->lastTypingSent())
        co_return;
    RetryOptions options;
    options.maxAttempts = 8;
    options.clock = *ref.read(clockProvider);
    options.retryIf = &inputRetryEveryFailure;
    // The bind holds its own copies of the service and the channel and passes them to each
    // attempt, so the retries can outlive the input that started them.
    std::function<QCoro::Task<std::optional<qint64>>()> attempt = std::bind(&inputTypingFalseAttempt, service, channel);
    try {
        co_await retry<std::optional<qint64>>(attempt, options);
    } catch (...) {
        Log::w(kMessagingInputTag, u"Typing signal failed"_s, std::current_exception());
    }
}

QLMessagingInputState::QLMessagingInputState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

QLMessagingInputState::QLMessagingInputState(ProviderContainer* container, QString channel, OnSend onSend, QObject* parent)
    : QObject(parent), m_container(container), m_channel(std::move(channel)), m_onSend(std::move(onSend))
{
    start();
}

QLMessagingInputState::~QLMessagingInputState()
{
    *m_alive = false;
    // The pending idle callback captures this object, so the timer goes before the other members.
    m_idle.reset();
    // At exit QML destroys the input after the container: nothing is left to unguard then.
    if (m_container && m_guardedEntry && m_closedSubscription.active()) {
        // An empty hook releases the route entry. Whatever the router read throws is swallowed,
        // because an exception must not leave a destructor.
        try {
            if (const auto router = m_container->read(qlRouterProvider))
                router->setMayPop(*m_guardedEntry, {});
        } catch (...) {
        }
    }
}

void QLMessagingInputState::componentComplete()
{
    start();
}

void QLMessagingInputState::setChannel(const QString& channel)
{
    // Ignored once started, since the subscription and the route hook are bound to the channel
    // they were given.
    if (m_started || channel == m_channel)
        return;
    m_channel = channel;
    Q_EMIT channelChanged();
}

void QLMessagingInputState::setConversation(QLConversationViewState* conversation)
{
    if (conversation == m_conversation)
        return;
    m_conversation = conversation;
    Q_EMIT conversationChanged();
}

Ref QLMessagingInputState::ref() const
{
    return m_container->read(screenRefProvider);
}

// Reached from componentComplete() in QML and from the constructor in C++; the flag lets it take
// effect once.
void QLMessagingInputState::start()
{
    if (m_started || !m_container)
        return;
    m_started = true;
    m_idle = std::make_unique<Debouncer>(*m_container->read(clockProvider), kTypingIdle);
    m_closedSubscription = m_container->listen(QlConversationHasBeenClosedStateFamily(m_channel),
                                               [this](const auto&, const auto&) { refreshEnabled(); });
    refreshEnabled();
}

void QLMessagingInputState::refreshEnabled()
{
    bool closed = false;
    try {
        // If the closed state cannot be read, the chat counts as open and the field stays enabled.
        closed = m_container->read(QlConversationHasBeenClosedStateFamily(m_channel));
    } catch (...) {
    }
    if (m_enabled == !closed)
        return;
    m_enabled = !closed;
    Q_EMIT enabledChanged();
}

void QLMessagingInputState::setTyping(bool typing)
{
    if (m_typing == typing)
        return;
    m_typing = typing;
    Q_EMIT typingChanged();
}

bool QLMessagingInputState::canSend(const QString& text) const
{
    return m_enabled && !m_sending && !text.isEmpty();
}

// A burst of edits gives one true and one false: with edits at 0, 1 and 2 seconds, true goes out
// at 0 and false at 5, as each edit restarts the three seconds.
void QLMessagingInputState::textEdited()
{
    if (!m_container)
        return;
    if (!m_typing) {
        setTyping(true);
        spawn(inputSendTyping(ref(), true, m_channel));
    }
    m_idle->run([this] {
        if (!m_typing)
            return;
        setTyping(false);
        spawn(inputSendTyping(ref(), false, m_channel));
    });
}

void QLMessagingInputState::send(const QString& text)
{
    spawn(sendText(text));
}

QCoro::Task<void> QLMessagingInputState::sendText(QString text)
{
    if (!canSend(text))
        co_return;
    // Set before the field is cleared and before the first suspension, so canSend() refuses a
    // second press while this send runs.
    m_sending = true;
    Q_EMIT sendingChanged();
    Q_EMIT clearRequested();
    // A copy of the shared flag, still readable after the input is destroyed; the members are not.
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        if (m_onSend)
            co_await inputSendThrough(m_onSend, text);
        else if (m_conversation)
            co_await m_conversation->sendMessage(text);
    } catch (...) {
        // Kept for later, so that success and failure share the same check and reset of the
        // sending flag.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    m_sending = false;
    Q_EMIT sendingChanged();
    if (failure)
        Log::e(kMessagingInputTag, u"sendMessage"_s, failure);
}

// Call it while the input's own screen is on top, because the hook goes to whichever entry is the
// top one now. A call that finds no router or no entry leaves nothing behind and can be repeated;
// after a success further calls do nothing.
void QLMessagingInputState::guardRoute()
{
    if (!m_container || m_guardedEntry)
        return;
    try {
        const auto router = m_container->read(qlRouterProvider);
        if (!router || !router->top())
            return;
        m_guardedEntry = router->top()->id;
        // The hook holds a ref and the channel by value, not this object.
        router->setMayPop(*m_guardedEntry, std::bind(&inputLeaveHook, ref(), m_channel));
    } catch (...) {
        Log::w(kMessagingInputTag, u"No router to guard"_s, std::current_exception());
    }
}

void QLMessagingInputState::back()
{
    if (!m_container)
        return;
    // Stops the idle callback, which would otherwise send a false of its own after leaving.
    m_idle->cancel();
    setTyping(false);
    // With a guarded route the pop runs the leave hook, which sends the stop; sending it here as
    // well would start it twice.
    if (!m_guardedEntry)
        spawn(sendTypingStoppedWithRetry(ref(), m_channel));
    spawn(inputPop(ref()));
}

} // namespace ql::sm
