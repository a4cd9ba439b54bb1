#include "core/audio/qt_audio_player.h"

#include "kernel/errors.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <utility>

using namespace Qt::StringLiterals;

namespace ql::audio {

QtAudioPlayer::QtAudioPlayer() : m_output(std::make_unique<QAudioOutput>()), m_player(std::make_unique<QMediaPlayer>())
{
    m_player->setAudioOutput(m_output.get());
}

QtAudioPlayer::~QtAudioPlayer()
{
    *m_alive = false;
    m_player->stop();
    m_player->setSourceDevice(nullptr);
}

namespace {

// One wait for the next status change or error of a media player, at most `limit` long. Everything the
// wake-ups touch is shared state held weakly: a wake-up that comes after the wait ended, after the
// waiting coroutine is gone or after the player is gone finds nothing and does nothing.
struct PlayerWaitState {
    std::coroutine_handle<> waiting;
    bool signalled = false;
    QList<QMetaObject::Connection> connections;

    ~PlayerWaitState() { disconnectAll(); }
    void disconnectAll()
    {
        for (const auto& connection : std::as_const(connections))
            QObject::disconnect(connection);
        connections.clear();
    }
};

void wakePlayerWait(const std::weak_ptr<PlayerWaitState>& weak, bool signalled)
{
    const auto state = weak.lock();
    if (!state || !state->waiting)
        return;
    state->signalled = signalled;
    state->disconnectAll();
    std::exchange(state->waiting, {}).resume();
}

class PlayerChangeAwaiter {
public:
    PlayerChangeAwaiter(QMediaPlayer* player, std::chrono::milliseconds limit) : m_player(player), m_limit(limit) {}
    PlayerChangeAwaiter(PlayerChangeAwaiter&& other) noexcept = default;
    PlayerChangeAwaiter& operator=(PlayerChangeAwaiter&&) = delete;
    ~PlayerChangeAwaiter()
    {
        // The coroutine may be destroyed while it waits: later wake-ups must not resume it.
        if (!m_state)
            return;
        m_state->waiting = {};
        m_state->disconnectAll();
    }

    bool await_ready() const noexcept { return m_player == nullptr; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        const std::weak_ptr<PlayerWaitState> weak = m_state;
        // Wake-ups are delivered to the application object, never to the player or to this frame, so
        // that whatever the resumed coroutine destroys, no object is deleted inside its own event.
        QObject* receiver = QCoreApplication::instance();
        const auto changed = [weak] { wakePlayerWait(weak, true); };
        m_state->connections.append(
            QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, receiver, changed, Qt::QueuedConnection));
        m_state->connections.append(
            QObject::connect(m_player, &QMediaPlayer::errorOccurred, receiver, changed, Qt::QueuedConnection));
        m_state->connections.append(QObject::connect(m_player, &QObject::destroyed, receiver, changed, Qt::QueuedConnection));
        QTimer::singleShot(m_limit, receiver, [weak] { wakePlayerWait(weak, false); });
    }
    /// Whether the player changed (false: the limit passed first).
    bool await_resume() const noexcept { return m_state->signalled; }

private:
    QPointer<QMediaPlayer> m_player;
    std::chrono::milliseconds m_limit;
    std::shared_ptr<PlayerWaitState> m_state = std::make_shared<PlayerWaitState>();
};

} // namespace

QCoro::Task<void> QtAudioPlayer::setAudioSource(std::shared_ptr<const BufferAudioSource> source)
{
    const auto alive = m_alive;
    const std::uint64_t load = ++m_loads;
    m_player->stop();
    m_player->setSourceDevice(nullptr);
    // The device the player read before may still have reads queued: it goes once they are done.
    if (m_device)
        m_device.release()->deleteLater();
    m_device = std::make_unique<BufferAudioDevice>(std::move(source));
    m_device->open(QIODevice::ReadOnly);
    m_player->setSourceDevice(m_device.get(), QUrl(u"buffer:sound"_s));
    QMediaPlayer* player = m_player.get();
    const auto settled = [player] {
        const auto status = player->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia
               || status == QMediaPlayer::InvalidMedia || player->error() != QMediaPlayer::NoError;
    };
    const auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
    while (!settled()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw TimeoutException("The audio player did not take the sound in time");
        const bool changed = co_await PlayerChangeAwaiter(player, left);
        if (!*alive)
            throw Exception("The audio player was closed while it took the sound");
        if (load != m_loads)
            throw Exception("The audio player was given another sound");
        if (!changed)
            throw TimeoutException("The audio player did not take the sound in time");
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

bool QtAudioPlayer::hasOutput() const
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

void QtAudioPlayer::onEnded(std::function<void()> ended)
{
    QObject::disconnect(m_ended);
    m_ended = QObject::connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, m_player.get(),
                               [ended = std::move(ended)](QMediaPlayer::MediaStatus status) {
                                   if (status == QMediaPlayer::EndOfMedia && ended)
                                       ended();
                               });
}

} // namespace ql::audio
