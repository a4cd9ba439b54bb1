/*
 * Holds the away switch and message while the member edits them, and stores them when the page is
 * left. The constructor copies both values from the chat cache, QML edits the copies through the
 * setters, and leave() hands them to saveAwayMessageSettings. There are two ways into leave(): the
 * hook that opened() puts on the page's router entry, and back() when that hook does not cover the
 * top entry. Lengths and cuts are counted in graphemes, so an edit cannot be cut inside a
 * character.
 */
#include "ql_secure_messaging/view/ql_away_message_settings.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace ql::sm {

namespace {

const QString kAwaySettingsTag = QStringLiteral("QLAwayMessageSettingsView");

/// The end (in UTF-16 units) of the first `count` characters of `text` as a reader sees them.
qsizetype awayGraphemeEnd(const QString& text, int count)
{
    // The finder starts at position 0 and answers -1 past the last boundary, so a text with fewer
    // than `count` characters yields its full length. For "e", a combining accent and "x", a count
    // of 1 gives 2, because the accent belongs to the first character.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return end;
}

std::shared_ptr<router::AppRouter> awaySettingsRouter(const Ref& ref)
{
    // A failing read becomes a null router, so callers have one case to test.
    try {
        return ref.read(qlRouterProvider);
    } catch (...) {
        Log::w(kAwaySettingsTag, QStringLiteral("No router"), std::current_exception());
        return nullptr;
    }
}

QCoro::Task<void> popAwaySettings(Ref ref)
{
    if (const auto router = awaySettingsRouter(ref))
        co_await router->pop();
}

QCoro::Task<bool> awaySettingsMayPop(QPointer<QLAwayMessageSettingsState> state)
{
    // The pointer is null once the page object is destroyed; there is then nothing to save and the
    // pop is allowed. The result of leave() is not used.
    if (state)
        co_await state->leave();
    co_return true;
}

QCoro::Task<void> leaveThenPop(QPointer<QLAwayMessageSettingsState> state, Ref ref)
{
    // Both arguments are held by value in the coroutine, and the state is not touched after the
    // await, so the pop still works if the page goes while saving.
    if (state)
        co_await state->leave();
    co_await popAwaySettings(ref);
}

} // namespace

int awayMessageLength(const QString& text)
{
    // Counts the boundaries after the start, which gives 0 for an empty text.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString limitAwayMessage(const QString& previous, const QString& next, int maxLength)
{
    if (awayMessageLength(next) <= maxLength)
        return next;
    // With a limit of 3, "abc" edited to "abXc" stays "abc", so typing in the middle does not push
    // the last character out. From "ab" to a pasted "abcd" the next step applies and gives "abc".
    if (awayMessageLength(previous) >= maxLength)
        return previous;
    return next.left(awayGraphemeEnd(next, maxLength));
}

QCoro::Task<void> saveAwayMessageSettings(Ref ref, bool enabled, std::optional<QString> message)
{
    const auto cache = ref.read(qlSecureMessagingCacheProvider);
    // The optionals are compared as such: no message and an empty message count as different, so
    // clearing an existing message is a change to store.
    if (enabled == cache->chatAwayMessageEnabled() && message == cache->chatAwayMessage())
        co_return;
    // Spawned rather than awaited, so a slow connection does not hold up the two cache writes or
    // the pop that waits for them.
    spawn(ref.read(qlPubNubServiceProvider)->sendAwayPayload(enabled, message));
    co_await cache->setChatAwayMessage(message);
    co_await cache->setChatAwayMessageEnabled(enabled);
}

QLAwayMessageSettingsState::QLAwayMessageSettingsState(QObject* parent)
    : QLAwayMessageSettingsState(qmlProviderContainer(), parent)
{
}

QLAwayMessageSettingsState::QLAwayMessageSettingsState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
    if (!m_container)
        return;
    // Members not yet assigned when a read throws keep their defaults (switch off, no message), so
    // the page still opens.
    try {
        const auto cache = m_container->read(qlSecureMessagingCacheProvider);
        m_enabled = cache->chatAwayMessageEnabled();
        m_message = cache->chatAwayMessage();
    } catch (...) {
        Log::e(kAwaySettingsTag, QStringLiteral("Could not read the away settings"), std::current_exception());
    }
}

Ref QLAwayMessageSettingsState::ref() const
{
    // Dereferences the container, so callers check m_container first.
    return m_container->read(screenRefProvider);
}

void QLAwayMessageSettingsState::setAwayEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT awayEnabledChanged();
}

void QLAwayMessageSettingsState::setMessage(const QString& text)
{
    // Keeps the optional unset when an untouched field reports its empty text; otherwise leave()
    // would see a change and send an away record.
    if (!m_message && text.isEmpty())
        return;
    if (m_message == text)
        return;
    m_message = text;
    Q_EMIT messageChanged();
}

QString QLAwayMessageSettingsState::limitMessage(const QString& previous, const QString& next) const
{
    return limitAwayMessage(previous, next);
}

void QLAwayMessageSettingsState::opened()
{
    // A set entry id means the hook is already in place, so repeated calls do nothing. Without a
    // router or a top entry the id stays unset and a later call can try again.
    if (m_entryId || !m_container)
        return;
    const auto router = awaySettingsRouter(ref());
    if (!router || !router->top())
        return;
    // Takes whatever entry is on top as this page's own, so this must run while the page is the
    // top one.
    m_entryId = router->top()->id;
    QPointer<QLAwayMessageSettingsState> self(this);
    router->setMayPop(*m_entryId, [self]() { return awaySettingsMayPop(self); });
}

void QLAwayMessageSettingsState::back()
{
    if (!m_container)
        return;
    const auto router = awaySettingsRouter(ref());
    // When the top entry carries the hook, the pop itself runs leave(), and saving here too would
    // repeat it. Otherwise the save has to come first, explicitly.
    const bool guarded = router && m_entryId && router->top() && router->top()->id == *m_entryId;
    if (guarded)
        spawn(popAwaySettings(ref()));
    else
        spawn(leaveThenPop(QPointer<QLAwayMessageSettingsState>(this), ref()));
}

QCoro::Task<bool> QLAwayMessageSettingsState::leave()
{
    if (!m_container)
        co_return true;
    // Copies first: the page may go while the values are being stored.
    Ref pageRef = ref();
    const bool enabled = m_enabled;
    const std::optional<QString> message = m_message;
    // A failed save is logged and leaving goes on, so the member is not held on the page.
    try {
        co_await saveAwayMessageSettings(pageRef, enabled, message);
    } catch (...) {
        Log::e(kAwaySettingsTag, QStringLiteral("Could not store the away settings"), std::current_exception());
    }
    co_return true;
}

} // namespace ql::sm
