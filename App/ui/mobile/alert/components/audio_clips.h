#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace ql::alerts {

class ClipPlayer;

/// The alerts' audio clips on one shared player: at most one clip plays, keyed "<alert id>_<audio id>".
/// A click on the playing clip stops it; a click on another switches to it. A clip that plays to its
/// end stops and clears `currentPlayingId`, so the next click plays it again. A navigation stops the
/// player half a second later.
class AudioClips : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString currentPlayingId READ currentPlayingId NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)

public:
    explicit AudioClips(ClipPlayer* player, QObject* parent = nullptr);

    static QString clipKey(const QString& alertId, const QString& audioId) { return alertId + u'_' + audioId; }

    QString currentPlayingId() const { return m_currentPlayingId; }
    bool playing() const { return m_playing; }
    /// The clip `key` is playing now.
    Q_INVOKABLE bool isPlaying(const QString& key) const { return m_playing && m_currentPlayingId == key; }

    /// A click on the clip `key` whose bytes are `bytes`.
    Q_INVOKABLE void click(const QString& key, const QByteArray& bytes);
    /// After a navigation: stops in half a second and forgets the clip.
    void navigated();
    /// The page of `alertId` shows another alert or goes: a clip of that alert stops at once.
    void alertLeft(const QString& alertId);

    static constexpr int kStopAfterNavigationMs = 500;

Q_SIGNALS:
    void changed();

private:
    void stopAndForget();

    QPointer<ClipPlayer> m_player;
    QString m_currentPlayingId;
    bool m_playing = false;
    QTimer m_afterNavigation;
};

} // namespace ql::alerts
