#pragma once

#include "core/audio/buffer_audio_source.h"
#include "kernel/providers/provider.h"

#include <QByteArray>
#include <QList>
#include <QtPlugin>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ql::audio {

/// Plays one in-memory sound at a time.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;

    /// Takes `source` as the sound to play; completes once the player has taken it. A sound the player
    /// cannot read, no answer within the player's limit, a newer source given meanwhile or the player
    /// closed meanwhile, fails.
    virtual QCoro::Task<void> setAudioSource(std::shared_ptr<const BufferAudioSource> source) = 0;
    /// Starts playing the taken sound (not waited for).
    virtual void play() = 0;
    virtual void stop() = 0;
    /// Whether the computer has a sound output to play on (without a sound server it has none).
    virtual bool hasOutput() const { return true; }
    /// Calls `ended` each time a sound played to its end (replaces the call given before).
    virtual void onEnded(std::function<void()> ended) {}
};

/// Makes the players over Qt Multimedia: the interface of the plug-in that holds them, loaded at the
/// first sound (`makeSystemAudioPlayer`).
class AudioPlayerMaker {
public:
    virtual ~AudioPlayerMaker() = default;
    virtual std::shared_ptr<AudioPlayer> makePlayer() = 0;
};

/// A new player over Qt Multimedia from the audio plug-in (loaded now if need be). Without the plug-in a
/// player without sound output: a sound fails quietly, as on a computer without a sound server.
std::shared_ptr<AudioPlayer> makeSystemAudioPlayer();

/// A player for tests: keeps the bytes of each source it was given and counts plays.
class FakeAudioPlayer final : public AudioPlayer {
public:
    QCoro::Task<void> setAudioSource(std::shared_ptr<const BufferAudioSource> source) override;
    void play() override { ++plays; }
    void stop() override { ++stops; }
    bool hasOutput() const override { return !noOutput; }

    QList<QByteArray> sources;
    int plays = 0;
    int stops = 0;
    bool failing = false;
    /// No sound output, as on a computer without a sound server.
    bool noOutput = false;
};

/// One player, made when a page first watches it, stopped and released when nothing watches it any
/// more; tests override it with a fake.
extern const Provider<std::shared_ptr<AudioPlayer>> audioPlayerProvider;

} // namespace ql::audio

#define QlAudioPlayerMaker_iid "org.quillorane.AudioPlayerMaker/1"
Q_DECLARE_INTERFACE(ql::audio::AudioPlayerMaker, QlAudioPlayerMaker_iid)
