#pragma once

#include "core/audio/audio_player.h"

#include <QMetaObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace ql::audio {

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
    void onEnded(std::function<void()> ended) override;

    /// The media player, for tests that follow its state.
    QMediaPlayer* mediaPlayer() const { return m_player.get(); }

private:
    std::unique_ptr<QAudioOutput> m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<BufferAudioDevice> m_device;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::uint64_t m_loads = 0;
    QMetaObject::Connection m_ended;
};

} // namespace ql::audio
