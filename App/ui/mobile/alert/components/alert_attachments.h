#pragma once

#include "data/models/message/message_files.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace ql::alerts {

class ClipPlayer;
class PrivateFileOpener;

/// The attachment list of an alert: a click downloads the attachment into the private downloads
/// folder; audio plays in place on the list's own player, anything else goes to the narrow opener.
/// While a download runs, and for a second after the click, further clicks are ignored; a click on the
/// audio item that plays stops it.
class AlertAttachments : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(int playingIndex READ playingIndex NOTIFY changed)

public:
    using Fetch = std::function<QCoro::Task<QByteArray>(QString attachmentId)>;
    using Open = std::function<bool(const QString& path)>;

    AlertAttachments(Fetch fetch, ClipPlayer* player, Open open, QObject* parent = nullptr);

    void setAttachments(QList<data::AttachmentModel> attachments);
    /// The list is given to another alert: an attachment of this one that plays stops, a download under
    /// way is not used, and the list is empty until `setAttachments`.
    void leaveAlert();
    const QList<data::AttachmentModel>& attachments() const { return m_attachments; }

    bool enabled() const { return m_enabled; }
    /// The audio item playing now (its stop icon), or -1.
    int playingIndex() const;

    Q_INVOKABLE void click(int index);

    /// How long clicks stay ignored after one.
    static constexpr int kQuietMs = 1000;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetchAndUse(int index, data::AttachmentModel attachment, quint64 alertTurn);
    void setEnabled(bool enabled);

    Fetch m_fetch;
    QPointer<ClipPlayer> m_player;
    Open m_open;
    QList<data::AttachmentModel> m_attachments;
    std::optional<int> m_lastStarted;
    bool m_playing = false;
    bool m_enabled = true;
    /// Moves on with each alert the list is given; a download of an earlier turn is dropped.
    quint64 m_alertTurn = 0;
    QTimer m_quiet;
};

} // namespace ql::alerts
