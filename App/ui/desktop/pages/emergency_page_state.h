#pragma once

#include "ui/mobile/alert/forms/watched_alert.h"

#include <QQmlParserStatus>

namespace ql::audio {
class AudioPlayer;
}

namespace ql::pages {

/// The emergency window's page of one alert ("/emergency/:messageId"): marks the alert read at every
/// opening and each id change (read or not), plays the member's critical sound ("default": "Alarm.wav")
/// on the page's own player, which stops when the page goes, says whether the second column shows,
/// and leaves the window by its back button, after which the next waiting threat opens.
class EmergencyPageState : public alerts::WatchedAlert, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool secondColumn READ secondColumn NOTIFY alertChanged)
    Q_PROPERTY(bool showPoll READ showPoll NOTIFY alertChanged)
    Q_PROPERTY(bool showReply READ showReply NOTIFY alertChanged)
    Q_PROPERTY(QString richTextFile READ richTextFile NOTIFY alertChanged)
    Q_PROPERTY(QString body READ body NOTIFY alertChanged)

public:
    explicit EmergencyPageState(QObject* parent = nullptr);
    ~EmergencyPageState() override;

    /// The second column: images, a reply, confirmation or poll to offer, a conference bridge or other
    /// attachments.
    bool secondColumn() const;
    /// The inline poll: a poll and no answer yet.
    bool showPoll() const;
    bool showReply() const { return alert() && alert()->showReply(); }
    QString richTextFile() const { return alert() ? alert()->richTextFile.value_or(QString()) : QString(); }
    QString body() const { return alert() ? alert()->body.value_or(QString()) : QString(); }

    /// Clears the inbox's selection, goes to "/home" and takes the window out of emergency mode; then the
    /// next imminent threat waiting for its turn, if one is still to be shown, opens (the app's alert
    /// opener opens it).
    Q_INVOKABLE void back();

    void classBegin() override {}
    void componentComplete() override;

private:
    void markRead();
    void playCriticalTone();

    bool m_complete = false;
    Subscription m_player;
};

} // namespace ql::pages
