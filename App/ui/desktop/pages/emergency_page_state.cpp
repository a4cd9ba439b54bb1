/*
 * Runs the page of one emergency alert: marks it read, sounds the critical tone, decides which
 * parts show and leads back home. Marking and tone wait for componentComplete(), when QML has set
 * the initial properties; after that an id change marks the new alert but plays no further tone.
 * Work that outlasts a call runs in spawned coroutines, which must cope with the page going first.
 */
#include "ui/desktop/pages/emergency_page_state.h"

#include "core/audio/alert_tones.h"
#include "core/audio/audio_player.h"
#include "core/services/service_hooks.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/components/notification_settings.h"
#include "ui/mobile/alert/message_list.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::pages {

EmergencyPageState::EmergencyPageState(QObject* parent) : WatchedAlert(parent)
{
    connect(this, &WatchedAlert::messageIdChanged, this, [this] {
        // The id set while QML builds the page is skipped here, since componentComplete() marks
        // it; otherwise it would be marked twice.
        if (m_complete)
            markRead();
    });
}

EmergencyPageState::~EmergencyPageState() = default;

void EmergencyPageState::componentComplete()
{
    m_complete = true;
    markRead();
    playCriticalTone();
}

bool EmergencyPageState::showPoll() const
{
    // Missing and empty survey results both count as no answer yet.
    return alert() && alert()->showPoll() && (!alert()->surveyResults || alert()->surveyResults->isEmpty());
}

bool EmergencyPageState::secondColumn() const
{
    if (!alert())
        return false;
    const data::MessageDetailEntity& shown = *alert();
    const bool images = shown.images && !shown.images->isEmpty();
    // Whether a confirmation is offered depends on the time of this call; without a container
    // there is no clock and it does not count.
    const bool confirm = container() && shown.showConfirm(*container()->read(clockProvider));
    return images || shown.showReply() || confirm || shown.showPoll() || shown.conferenceInfo.has_value()
           || !shown.otherAttachments().isEmpty();
}

void EmergencyPageState::markRead()
{
    if (!container() || messageId().isEmpty())
        return;
    spawn(container()->notifier(alerts::messageListProvider)->markMessageAsRead(messageId()));
}

void EmergencyPageState::playCriticalTone()
{
    ProviderContainer* container = this->container();
    if (!container)
        return;
    // The page's own player: released (and so stopped) when the page goes.
    m_player = container->listen(audio::audioPlayerProvider, [](const auto&, const auto&) {});
    // Read after the listen, whose empty callback serves only to hold the provider, so this is the
    // player the subscription keeps.
    const auto player = container->read(audio::audioPlayerProvider);
    const Ref ref = container->read(screenRefProvider);
    spawn([](ProviderContainer* container, Ref ref, QPointer<QObject> page,
             std::shared_ptr<audio::AudioPlayer> player) -> QCoro::Task<void> {
        data::NotificationSettingEntity sounds;
        try {
            sounds = co_await container->future(alerts::getNotificationSettingsProvider);
        } catch (...) {
            co_return; // no sounds, no tone
        }
        // The page may go while the settings load; a tone begun then would have no page to end it.
        if (!page)
            co_return;
        co_await audio::playPriorityTone(ref, player, audio::criticalToneName(sounds.criticalSound));
    }(container, ref, QPointer<QObject>(this), player));
}

namespace {

/// Home and out of emergency mode; meanwhile no waiting threat opens (the window left is still on top), then
/// the next one still to be shown opens in its turn.
QCoro::Task<void> leaveForHome(Ref ref)
{
    // A local of the coroutine, so it covers both awaits and ends after them, or when one throws.
    const navigation::PageChangeUnderWay underWay(ref);
    co_await ref.read(router::appRouterProvider)->go(u"/home"_s);
    co_await ref.read(services::resetWindowSizeProvider)(ref);
}

} // namespace

void EmergencyPageState::back()
{
    ProviderContainer* container = this->container();
    if (!container)
        return;
    const Ref ref = container->read(screenRefProvider);
    // The member has seen this one: it no longer waits.
    navigation::removeWaitingThreat(ref, messageId());
    container->notifier(navigation::messageIdProvider)->setState(std::nullopt);
    // The coroutine gets the ref and not the page, so it can finish after navigation has removed
    // the page.
    spawn(leaveForHome(ref));
}

} // namespace ql::pages
