#pragma once

#include "core/audio/buffer_audio_source.h"
#include "kernel/providers/provider.h"

#include <QByteArray>
#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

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
};

/// The player over Qt Multimedia: the source is read as a random-access device.
class QtAudioPlayer final : public AudioPlayer {
public:
    /// How long taking a source may last before it fails (a stalled media back end must not hang).
    static constexpr std::chrono::seconds kLoadLimit {5};

    QtAudioPlayer();
    ~QtAudioPlayer() override;

    QCoro::Task<void> setAudioSource(std::shared_ptr<const BufferAudioSource> source) override;
    void play() override;
    void stop() override;
    bool hasOutput() const override;

    /// The media player, for tests that follow its state.
    QMediaPlayer* mediaPlayer() const { return m_player.get(); }

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<BufferAudioDevice> m_device;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::uint64_t m_loads = 0;
};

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
