/*
 * Plays clips handed over as bytes on an audio player that is made at first need and then kept.
 * play() shows the playing state at once and loads the bytes in a spawned coroutine; stop(), the
 * end of the sound or a failed load takes the state back. A generation number, raised by stop()
 * and by each play() that has an output, tells a late failure from the current request.
 */
#include "ui/desktop/pages/audio_clip_player.h"

#include "core/audio/audio_player.h"
#include "core/audio/buffer_audio_source.h"
#include "kernel/async/spawn.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/action_notice.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::pages {
namespace {

QCoro::Task<void> start(std::shared_ptr<audio::AudioPlayer> player, QByteArray bytes)
{
    co_await player->setAudioSource(std::make_shared<const audio::BufferAudioSource>(std::move(bytes)));
    player->play();
}

} // namespace

AudioClipPlayer::AudioClipPlayer(Make make, QObject* parent) : alerts::ClipPlayer(parent), m_make(std::move(make)) {}

AudioClipPlayer::~AudioClipPlayer()
{
    // The player is shared, so letting go of this reference alone might leave it sounding.
    if (m_player)
        m_player->stop();
}

std::shared_ptr<audio::AudioPlayer> AudioClipPlayer::player()
{
    if (!m_player) {
        m_player = m_make();
        QPointer<AudioClipPlayer> self(this);
        m_player->onEnded([self] {
            // An end reported while no clip plays, as after stop(), completes nothing.
            if (self && self->m_playing) {
                self->setPlaying(false);
                emit self->completed();
            }
        });
    }
    return m_player;
}

void AudioClipPlayer::play(const QByteArray& bytes)
{
    const auto target = player();
    if (!target->hasOutput()) {
        // Playing would show "Playing" and make no sound: the member is told why instead.
        Log::w(u"Audio widget"_s, u"Failed to play audio: no sound output"_s);
        stop();
        ui::ActionNotice::instance().tell(Localization::current().audioNotPlayed());
        return;
    }
    // If clip A starts as generation 1 and clip B as 2, a late failure of A finds 1 != 2 and
    // leaves B shown as playing.
    const std::uint64_t generation = ++m_generation;
    setPlaying(true);
    QPointer<AudioClipPlayer> self(this);
    // All values come in as parameters, which live in the coroutine's frame; captures would go
    // with the temporary lambda.
    spawn([](std::shared_ptr<audio::AudioPlayer> player, QByteArray bytes, QPointer<AudioClipPlayer> self,
             std::uint64_t generation) -> QCoro::Task<void> {
        try {
            co_await start(player, bytes);
        } catch (...) {
            Log::w(u"Audio widget"_s, u"Failed to play audio"_s, std::current_exception());
            if (self && self->m_generation == generation)
                self->setPlaying(false);
        }
    }(target, bytes, self, generation));
}

void AudioClipPlayer::stop()
{
    ++m_generation;
    if (m_player)
        m_player->stop();
    setPlaying(false);
}

void AudioClipPlayer::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged();
}

} // namespace ql::pages
