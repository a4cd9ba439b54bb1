/*
 * Keeps one clip id and one playing flag in step with a shared player; both the clicks and the
 * player's signals update them. `stopAndForget` is the common end for a finished clip, a
 * navigation and an alert that is left.
 */
#include "ui/mobile/alert/components/audio_clips.h"

#include "ui/mobile/alert/components/clip_player.h"

namespace ql::alerts {

AudioClips::AudioClips(ClipPlayer* player, QObject* parent) : QObject(parent), m_player(player)
{
    m_afterNavigation.setSingleShot(true);
    m_afterNavigation.setInterval(kStopAfterNavigationMs);
    connect(&m_afterNavigation, &QTimer::timeout, this, &AudioClips::stopAndForget);
    if (!m_player)
        return;
    connect(m_player, &ClipPlayer::playingChanged, this, [this] {
        m_playing = m_player->isPlaying();
        emit changed();
    });
    connect(m_player, &ClipPlayer::completed, this, [this] {
        // Played to its end: the next click starts it again.
        stopAndForget();
    });
}

void AudioClips::click(const QString& key, const QByteArray& bytes)
{
    if (!m_player)
        return;
    // A playing clip stops in either case; the id then decides between ending here and starting
    // the new clip.
    if (m_player->isPlaying())
        m_player->stop();
    if (m_currentPlayingId == key) {
        m_currentPlayingId.clear();
        m_playing = m_player->isPlaying();
        emit changed();
        return;
    }
    m_currentPlayingId = key;
    m_player->play(bytes);
    m_playing = m_player->isPlaying();
    emit changed();
}

void AudioClips::navigated()
{
    // A running timer starts over, so after several quick navigations the half second counts from
    // the last one.
    m_afterNavigation.start();
}

void AudioClips::alertLeft(const QString& alertId)
{
    // The prefix ends in "_", so leaving alert "1" does not stop the clip "12_3".
    if (!alertId.isEmpty() && m_currentPlayingId.startsWith(clipKey(alertId, QString())))
        stopAndForget();
}

void AudioClips::stopAndForget()
{
    if (m_player)
        m_player->stop();
    m_currentPlayingId.clear();
    m_playing = false;
    emit changed();
}

} // namespace ql::alerts
