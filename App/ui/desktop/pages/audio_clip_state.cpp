/*
 * Loads the bytes of one audio clip and plays or stops them on the shared clips. A new audio id
 * replaces the subscription and reads the provider's value, and later changes of that provider
 * read it again. The playing state is not kept here: it is asked of the shared clips under a key
 * made of alert id and audio id.
 */
#include "ui/desktop/pages/audio_clip_state.h"

#include "domain/repositories/files_repository.h"
#include "ql_logging/log.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/mobile/alert/components/audio_clips.h"

using namespace Qt::StringLiterals;

namespace ql::pages {

const FutureProviderFamily<QByteArray, QString> audioProvider(
    "audioProvider",
    [](Ref ref, QString id) -> QCoro::Task<QByteArray> {
        co_return co_await ref.read(data::fileRepositoryProvider)->getAudioBytes(id);
    },
    Lifetime::AutoDispose);

AudioClipState::AudioClipState(QObject* parent) : QObject(parent), m_container(AlertPagesContext::container())
{
    if (alerts::AudioClips* clips = AlertPagesContext::clips())
        connect(clips, &alerts::AudioClips::changed, this, &AudioClipState::stateChanged);
}

void AudioClipState::setAlertId(const QString& alertId)
{
    if (m_alertId == alertId)
        return;
    m_alertId = alertId;
    emit clipChanged();
    // The alert id is part of the clip's key, so playing() can change although the bytes need no
    // new load.
    emit stateChanged();
}

void AudioClipState::setAudioId(const QString& audioId)
{
    if (m_audioId == audioId)
        return;
    m_audioId = audioId;
    emit clipChanged();
    watch();
}

bool AudioClipState::playing() const
{
    alerts::AudioClips* clips = AlertPagesContext::clips();
    return clips && clips->isPlaying(alerts::AudioClips::clipKey(m_alertId, m_audioId));
}

void AudioClipState::watch()
{
    // Dropped first, so the former clip no longer calls read(); with an empty id nothing is
    // listened to, and the read() below just clears the flags.
    m_subscription = {};
    m_failureLogged = false;
    if (m_container && !m_audioId.isEmpty())
        m_subscription = m_container->listen(audioProvider(m_audioId), [this](const auto&, const auto&) { read(); });
    read();
}

void AudioClipState::read()
{
    m_loading = false;
    m_ready = false;
    if (m_container && !m_audioId.isEmpty()) {
        const auto value = m_container->read(audioProvider(m_audioId));
        m_loading = value.isLoading();
        if (value.hasValue()) {
            m_bytes = value.value();
            // click() relies on this flag: m_bytes may still hold the former clip while the new
            // one loads.
            m_ready = true;
        } else if (value.hasError() && !m_failureLogged) {
            // read() runs at every change, so this keeps one failure from being logged again until
            // watch() starts anew.
            m_failureLogged = true;
            Log::e(u"Audio widget"_s, u"Failed to load audio widget"_s, value.error());
        }
    }
    emit stateChanged();
}

void AudioClipState::click()
{
    if (alerts::AudioClips* clips = AlertPagesContext::clips(); clips && m_ready)
        clips->click(alerts::AudioClips::clipKey(m_alertId, m_audioId), m_bytes);
}

} // namespace ql::pages
