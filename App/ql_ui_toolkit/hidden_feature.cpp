/*
 * Counts taps and reports when enough fall within a time window. The gesture object passes its
 * settings and taps to the counter, and emits `triggered` when the counter returns true.
 */
#include "ql_ui_toolkit/hidden_feature.h"

#include "kernel/clock.h"

namespace ql::ui {

namespace {
const Clock* g_clock = nullptr;

const Clock& gestureClock()
{
    return g_clock ? *g_clock : Clock::system();
}
} // namespace

bool HiddenFeatureCounter::tap()
{
    const qint64 now = m_clock->nowMsSinceEpoch();
    if (m_count == 0)
        m_firstTapMs = now;
    // The window runs from the first tap, not the previous one. With 1000 ms, a tap at exactly
    // 1000 resets the count and is not itself counted; the next tap starts a new run.
    if (now - m_firstTapMs < m_duration.count()) {
        ++m_count;
        if (m_count >= m_taps) {
            m_count = 0;
            return true;
        }
        return false;
    }
    m_count = 0;
    return false;
}

// The clock is picked here, so `setClock` must come before construction.
HiddenFeatureGesture::HiddenFeatureGesture(QObject* parent)
    : QObject(parent), m_counter(gestureClock(), std::chrono::milliseconds(m_durationMs), m_taps)
{
}

void HiddenFeatureGesture::setDuration(int ms)
{
    if (ms == m_durationMs)
        return;
    m_durationMs = ms;
    m_counter.setDuration(std::chrono::milliseconds(ms));
    emit settingsChanged();
}

void HiddenFeatureGesture::setTaps(int taps)
{
    if (taps == m_taps)
        return;
    m_taps = taps;
    m_counter.setTaps(taps);
    emit settingsChanged();
}

void HiddenFeatureGesture::tap()
{
    if (m_counter.tap())
        emit triggered();
}

void HiddenFeatureGesture::setClock(const Clock* clock)
{
    g_clock = clock;
}

} // namespace ql::ui
