/*
 * Plays the priority sound named in the notification settings, from a spawned coroutine that can
 * go on after the call returns.
 */
#include "ui/desktop/pages/priority_tone.h"

#include "core/audio/alert_tones.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/screen_ref.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/audio_clip_player.h"
#include "ui/mobile/alert/components/notification_settings.h"

#include <QPointer>

namespace ql::pages {

void playPriorityToneFor(ProviderContainer& container, QObject* context)
{
    // The cast gives null when there is no player or it is of another type; then nothing plays.
    auto* clips = dynamic_cast<AudioClipPlayer*>(AlertPagesContext::attachmentsPlayer());
    if (!clips)
        return;
    // Passed on as a parameter like the rest: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda.
    const Ref ref = container.read(screenRefProvider);
    // A failed read of the sounds plays nothing.
    spawn([](ProviderContainer* container, Ref ref, QPointer<QObject> context,
             QPointer<AudioClipPlayer> clips) -> QCoro::Task<void> {
        data::NotificationSettingEntity sounds;
        try {
            sounds = co_await container->future(alerts::getNotificationSettingsProvider);
        } catch (...) {
            co_return;
        }
        // Either object may have been destroyed while the settings were awaited, so the weak
        // pointers are checked only now.
        if (!context || !clips)
            co_return;
        co_await audio::playPriorityTone(ref, clips->player(), audio::priorityToneName(sounds.prioritySound));
    }(&container, ref, QPointer<QObject>(context), QPointer<AudioClipPlayer>(clips)));
}

} // namespace ql::pages
