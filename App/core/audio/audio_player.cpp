#include "core/audio/audio_player.h"

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace ql::audio {

QtAudioPlayer::QtAudioPlayer()
    : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
}

QtAudioPlayer::~QtAudioPlayer()
{
    *m_alive = false;
    m_player->stop();
    m_player->setSourceDevice(nullptr);
}

QCoro::Task<void> QtAudioPlayer::setAudioSource(std::shared_ptr<const BufferAudioSource> source)
{
    const auto alive = m_alive;
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    m_device = std::make_unique<BufferAudioDevice>(std::move(source));
    m_device->open(QIODevice::ReadOnly);
    m_player->setSourceDevice(m_device.get(), QUrl(u"buffer:sound"_s));
    QMediaPlayer* player = m_player.get();
    const auto settled = [player] {
        const auto status = player->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
               status == QMediaPlayer::InvalidMedia || player->error() != QMediaPlayer::NoError;
    };
    auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
    while (!settled()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !co_await qCoro(player, &QMediaPlayer::mediaStatusChanged, left))
            throw TimeoutException("The audio player did not take the sound in time");
        if (!*alive)
            co_return;
    }
    if (player->error() != QMediaPlayer::NoError)
        throw Exception("The audio player cannot play the sound: " + player->errorString().toStdString());
    if (player->mediaStatus() == QMediaPlayer::InvalidMedia)
        throw Exception("The audio player cannot read the sound");
}

void QtAudioPlayer::play()
{
    m_player->play();
}

void QtAudioPlayer::stop()
{
    m_player->stop();
}

QCoro::Task<void> FakeAudioPlayer::setAudioSource(std::shared_ptr<const BufferAudioSource> source)
{
    if (failing)
        throw Exception("fake player failure");
    sources.append(source->request().stream);
    co_return;
}

const Provider<std::shared_ptr<AudioPlayer>> audioPlayerProvider(
    "audioPlayerProvider",
    [](Ref& ref) -> std::shared_ptr<AudioPlayer> {
        auto player = std::make_shared<QtAudioPlayer>();
        ref.onDispose([player] { player->stop(); });
        return player;
    },
    Lifetime::AutoDispose);
} // namespace ql::audio
