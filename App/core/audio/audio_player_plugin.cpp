// The audio plug-in: the players over Qt Multimedia, loaded at the first sound.
#include "core/audio/qt_audio_player.h"

#include <QObject>

namespace ql::audio {

class QtAudioPlayerMaker final : public QObject, public AudioPlayerMaker {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QlAudioPlayerMaker_iid)
    Q_INTERFACES(ql::audio::AudioPlayerMaker)

public:
    std::shared_ptr<AudioPlayer> makePlayer() override { return std::make_shared<QtAudioPlayer>(); }
};

} // namespace ql::audio

#include "audio_player_plugin.moc"
