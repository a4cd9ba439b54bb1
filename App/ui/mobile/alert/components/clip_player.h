#pragma once

#include <QByteArray>
#include <QObject>

namespace ql::alerts {

/// What the alert's audio controls need of an audio player: play bytes held in memory, stop (back to
/// the start), and word when a clip played to its end. The app's player and the tests' fake stand
/// behind it.
class ClipPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Replaces the source with `bytes` (a whole file) and starts playback.
    virtual void play(const QByteArray& bytes) = 0;
    /// Stops and goes back to the start.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

Q_SIGNALS:
    /// Playback reached the end of the clip.
    void completed();
    /// Playing started or stopped.
    void playingChanged();
};

/// True when an attachment's name is audio: the lower-cased part from its last "." contains "m4a",
/// "mp3", "aac" or "wav". A name without "." is not audio.
bool isAudioFileName(const QString& name);

} // namespace ql::alerts
