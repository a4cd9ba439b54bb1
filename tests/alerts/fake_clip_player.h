#pragma once

#include "ui/mobile/alert/components/clip_player.h"

#include <QList>

namespace ql::test {

/// A player that keeps what it was given and plays until told to stop or to finish.
class FakeClipPlayer final : public alerts::ClipPlayer {
public:
    QList<QByteArray> played;
    int stops = 0;

    void play(const QByteArray& bytes) override
    {
        played.append(bytes);
        setPlaying(true);
    }
    void stop() override
    {
        ++stops;
        setPlaying(false);
    }
    bool isPlaying() const override { return m_playing; }

    /// The clip reached its end.
    void finish()
    {
        setPlaying(false);
        emit completed();
    }

private:
    void setPlaying(bool playing)
    {
        if (m_playing == playing)
            return;
        m_playing = playing;
        emit playingChanged();
    }
    bool m_playing = false;
};

} // namespace ql::test
