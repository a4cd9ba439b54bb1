/*
 * Handles clicks on an alert's attachments: a click either stops the clip that plays, or fetches
 * the attachment, writes it to the private downloads and then plays or opens it. `click` updates
 * the state and spawns `fetchAndUse`, which carries the index and the alert turn across the
 * download. `m_playing` and `m_lastStarted` together tell which item plays, and `changed` has the
 * view read them again.
 */
#include "ui/mobile/alert/components/alert_attachments.h"

#include "kernel/async/spawn.h"
#include "ui/mobile/alert/components/clip_player.h"
#include "ui/mobile/alert/components/private_downloads.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

bool isAudioFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // The dot stays in, so "Clip.MP3" gives ".mp3". The kinds are searched for inside it, so
    // ".mp3x" counts as audio too.
    const QString extension = name.mid(dot).toLower();
    for (const auto kind : {u"m4a", u"mp3", u"aac", u"wav"}) {
        if (extension.contains(kind))
            return true;
    }
    return false;
}

AlertAttachments::AlertAttachments(Fetch fetch, ClipPlayer* player, Open open, QObject* parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_player(player), m_open(std::move(open))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] { setEnabled(true); });
    if (m_player) {
        connect(m_player, &ClipPlayer::completed, this, [this] {
            m_player->stop();
            m_playing = false;
            m_lastStarted.reset();
            emit changed();
        });
    }
}

void AlertAttachments::setAttachments(QList<data::AttachmentModel> attachments)
{
    m_attachments = std::move(attachments);
    emit changed();
}

void AlertAttachments::leaveAlert()
{
    // Outdates the turn that a running download carries, so its result is dropped when it arrives.
    ++m_alertTurn;
    if (m_playing && m_player)
        m_player->stop();
    m_playing = false;
    m_lastStarted.reset();
    m_quiet.stop();
    // Set directly rather than through `setEnabled`, so the one signal at the end covers the whole
    // reset.
    m_enabled = true;
    m_attachments.clear();
    emit changed();
}

int AlertAttachments::playingIndex() const
{
    // `m_lastStarted` alone is not enough: `click` sets it before the download, when the clip does
    // not play yet.
    return m_playing && m_lastStarted ? *m_lastStarted : -1;
}

void AlertAttachments::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void AlertAttachments::click(int index)
{
    if (index < 0 || index >= m_attachments.size())
        return;
    const data::AttachmentModel attachment = m_attachments.at(index);
    const bool audio = isAudioFileName(attachment.name.value_or(QString()));
    // Tested before `m_enabled`, so a playing clip can be stopped even during the quiet time.
    if (m_playing && audio && m_lastStarted == index) {
        if (m_player)
            m_player->stop();
        m_playing = false;
        emit changed();
        return;
    }
    if (!m_enabled)
        return;
    m_enabled = false;
    if (m_player)
        m_player->stop();
    m_playing = false;
    if (audio)
        m_lastStarted = index;
    emit changed();
    m_quiet.start();
    spawn(fetchAndUse(index, attachment, m_alertTurn));
}

QCoro::Task<void> AlertAttachments::fetchAndUse(int index, data::AttachmentModel attachment, quint64 alertTurn)
{
    // The list may be destroyed during the download, so `self` is checked before any member is
    // used after the wait, in the failure path as well.
    const QPointer<AlertAttachments> self(this);
    const QString id = attachment.id.value_or(QString());
    try {
        const QByteArray bytes = co_await m_fetch(id);
        if (!self || m_alertTurn != alertTurn)
            co_return; // gone, or the list shows another alert now
        const QString path = PrivateDownloads::write(id, attachment.name.value_or(QString()), bytes);
        if (isAudioFileName(PrivateDownloads::safeFileName(attachment.name.value_or(QString())))) {
            if (m_player) {
                m_player->play(bytes);
                m_playing = true;
                m_lastStarted = index;
                emit changed();
            }
        } else {
            m_open(path);
        }
    } catch (...) {
        // Nothing is shown; the list is usable again at once.
        if (self && m_alertTurn == alertTurn) {
            // Ends the quiet time early, so another try need not wait for the rest of the second.
            m_quiet.stop();
            setEnabled(true);
        }
    }
}

} // namespace ql::alerts
