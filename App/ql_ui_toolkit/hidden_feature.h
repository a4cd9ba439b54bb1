#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace ql {
class Clock;
}

namespace ql::ui {

/// Counts taps on a hidden-feature label: `taps` taps within `duration` of the first one fire once and
/// start over. A tap after the duration has passed only ends the series; the next tap starts a new one.
class HiddenFeatureCounter {
public:
    HiddenFeatureCounter(const Clock& clock, std::chrono::milliseconds duration, int taps)
        : m_clock(&clock), m_duration(duration), m_taps(taps)
    {
    }

    /// True when this tap completes a series (the action runs).
    bool tap();

    int count() const { return m_count; }
    void setClock(const Clock& clock) { m_clock = &clock; }
    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }
    void setTaps(int taps) { m_taps = taps; }

private:
    const Clock* m_clock;
    std::chrono::milliseconds m_duration;
    int m_taps;
    int m_count = 0;
    qint64 m_firstTapMs = 0;
};

/// The gesture behind `QLHiddenFeature`: call tap() on each tap; `triggered` fires when the series is
/// complete. Uses the system clock unless a test installs another one with setClock().
class HiddenFeatureGesture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY settingsChanged)
    Q_PROPERTY(int taps READ taps WRITE setTaps NOTIFY settingsChanged)

public:
    explicit HiddenFeatureGesture(QObject* parent = nullptr);

    int duration() const { return m_durationMs; }
    void setDuration(int ms);
    int taps() const { return m_taps; }
    void setTaps(int taps);

    Q_INVOKABLE void tap();

    /// The clock of gestures created from now on (nullptr: the system clock). Must outlive them.
    static void setClock(const Clock* clock);

Q_SIGNALS:
    void settingsChanged();
    void triggered();

private:
    int m_durationMs = 1000;
    int m_taps = 5;
    HiddenFeatureCounter m_counter;
};

} // namespace ql::ui
