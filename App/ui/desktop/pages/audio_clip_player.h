#pragma once

#include "ui/mobile/alert/components/clip_player.h"

#include <functional>
#include <memory>

namespace ql::audio {
class AudioPlayer;
}

namespace ql::pages {

/// The alerts' clip player over the app's audio player, made at the first play. The player's end of a
/// sound is the clip's completion.
class AudioClipPlayer final : public alerts::ClipPlayer {
public:
    using Make = std::function<std::shared_ptr<audio::AudioPlayer>()>;

    explicit AudioClipPlayer(Make make, QObject* parent = nullptr);
    ~AudioClipPlayer() override;

    void play(const QByteArray& bytes) override;
    void stop() override;
    bool isPlaying() const override { return m_playing; }

    /// The player itself (made now if needed): the alert page's tone plays on it too.
    std::shared_ptr<audio::AudioPlayer> player();

private:
    void setPlaying(bool playing);

    Make m_make;
    std::shared_ptr<audio::AudioPlayer> m_player;
    bool m_playing = false;
    std::uint64_t m_generation = 0;
};

} // namespace ql::pages
