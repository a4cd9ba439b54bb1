#include "core/audio/audio_player.h"

#include "kernel/errors.h"
#include "kernel/own_plugins.h"
#include "kernel/providers/provider_container.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace ql::audio {
namespace {

/// The player when the audio plug-in is missing: no sound output, every sound fails.
class SilentAudioPlayer final : public AudioPlayer {
public:
    QCoro::Task<void> setAudioSource(std::shared_ptr<const BufferAudioSource>) override
    {
        // The unreachable co_return below makes this a coroutine, so the exception is carried by
        // the task to whoever awaits it.
        throw Exception("The audio plug-in is missing");
        co_return;
    }
    void play() override {}
    void stop() override {}
    bool hasOutput() const override { return false; }
};

} // namespace

std::shared_ptr<AudioPlayer> makeSystemAudioPlayer()
{
    if (auto* maker = loadOwnPlugin<AudioPlayerMaker>(u"ql_audio_plugin"_s))
        return maker->makePlayer();
    return std::make_shared<SilentAudioPlayer>();
}

QCoro::Task<void> FakeAudioPlayer::setAudioSource(std::shared_ptr<const BufferAudioSource> source)
{
    if (failing)
        throw Exception("fake player failure");
    sources.append(source->request());
    co_return;
}

const Provider<std::shared_ptr<AudioPlayer>> audioPlayerProvider(
    "audioPlayerProvider",
    [](Ref& ref) -> std::shared_ptr<AudioPlayer> {
        auto player = makeSystemAudioPlayer();
        // The callback holds its own share of the player, so the player still exists when it is
        // stopped.
        ref.onDispose([player] { player->stop(); });
        return player;
    },
    Lifetime::AutoDispose);
} // namespace ql::audio
