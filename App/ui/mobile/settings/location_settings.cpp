/*
 * Connects the location switches and the movement slider to their providers. Provider changes flow
 * in through recompute(), which refreshes the page's fields; member actions flow out through
 * coroutines that store a value and then have the tracking side pick it up. Slider moves are first
 * reduced to changes of step and then queued, so that one running saver writes them in the order
 * they were made.
 */
#include "ui/mobile/settings/location_settings.h"

#include "core/device_management/device_management_providers.h"
#include "core/location/background_location_manager.h"
#include "core/location/location_tracker.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ql::settings {

namespace {

const QString kLocationTag = u"LocationSettingsPage"_s;

location::MovementRequired atPosition(double value)
{
    const int whole = int(std::trunc(value));
    if (whole <= 0)
        return location::MovementRequired::less;
    return whole == 1 ? location::MovementRequired::standard : location::MovementRequired::more;
}

} // namespace

QCoro::Task<void> changeLocationSwitch(Ref ref, bool autoCheckIn, bool value)
{
    if (autoCheckIn)
        co_await ref.notifier(location::autoCheckinEnabledProvider)->setEnabled(value);
    else
        co_await ref.notifier(location::incidentZoneEnabledProvider)->setEnabled(value);
    // Reached only once the new value is stored; an exception from the store leaves the coroutine
    // before this call.
    co_await ref.read(location::backgroundLocationManagerProvider)->configure(true);
}

QCoro::Task<void> changeSensitivity(Ref ref, location::MovementRequired value)
{
    co_await ref.notifier(location::locationSensitivityNotifierProvider)->setSensitivity(value);
    co_await ref.read(location::locationTrackerProvider)->updateConfig();
}

// The start position is the enumerator's number, while move() maps back through atPosition(), so
// the enumerators must be numbered in step with the slider. The initial value counts as already
// reported, so moves within the starting step save nothing.
MovementRequiredSlider::MovementRequiredSlider(location::MovementRequired initial)
    : m_position(double(int(initial))), m_current(initial), m_lastReported(initial)
{
}

std::optional<location::MovementRequired> MovementRequiredSlider::move(double value)
{
    m_position = value;
    m_current = atPosition(value);
    // Starting from standard at 1.0, a move to 1.4 reports nothing, 2.0 reports more, and going
    // back to 1.7 reports standard.
    if (m_current == m_lastReported)
        return std::nullopt;
    m_lastReported = m_current;
    return m_current;
}

LocationSettingsState::LocationSettingsState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    follow();
}

LocationSettingsState::LocationSettingsState(ProviderContainer& container, QObject* parent)
    : QObject(parent), m_container(&container)
{
    follow();
}

void LocationSettingsState::follow()
{
    if (!m_container) {
        Log::w(kLocationTag, u"No provider container: the location settings stay empty"_s);
        return;
    }
    const auto changed = [this](const auto&, const auto&) { recompute(); };
    try {
        m_subscriptions.push_back(m_container->listen(location::autoCheckinEnabledProvider, changed));
        m_subscriptions.push_back(m_container->listen(location::incidentZoneEnabledProvider, changed));
        m_subscriptions.push_back(m_container->listen(location::organizationEnabledAutoCheckInProvider, changed));
        m_subscriptions.push_back(m_container->listen(location::organizationEnabledIncidentZoneProvider, changed));
        m_subscriptions.push_back(m_container->listen(location::isDeviceUsingBackgroundLocationFeatureProvider, changed));
        m_subscriptions.push_back(m_container->listen(location::locationSensitivityNotifierProvider, changed));
    } catch (...) {
        Log::e(kLocationTag, u"Cannot follow the location settings"_s, std::current_exception());
    }
    // Needed for the first values, as the subscriptions only call back on later changes.
    recompute();
}

void LocationSettingsState::recompute()
{
    try {
        m_autoCheckInShown = m_container->read(location::organizationEnabledAutoCheckInProvider);
        m_autoCheckIn = m_container->read(location::autoCheckinEnabledProvider);
        m_incidentZoneShown = m_container->read(location::organizationEnabledIncidentZoneProvider);
        m_incidentZone = m_container->read(location::incidentZoneEnabledProvider);
        m_sliderShown = m_container->read(location::isDeviceUsingBackgroundLocationFeatureProvider);
        m_enforced = m_container->read(device_management::deviceManagementLocationTrackingEnforcedProvider);
        // The slider starts from the sensitivity when it is first shown, then follows the member's moves.
        if (m_sliderShown && !m_slider) {
            m_slider.emplace(m_container->read(location::locationSensitivityNotifierProvider));
            Q_EMIT sliderChanged();
        }
    } catch (...) {
        Log::e(kLocationTag, u"Cannot read the location settings"_s, std::current_exception());
    }
    Q_EMIT changed();
}

void LocationSettingsState::setAutoCheckIn(bool value)
{
    if (m_container)
        spawn(changeLocationSwitch(m_container->read(screenRefProvider), true, value));
}

void LocationSettingsState::setIncidentZone(bool value)
{
    if (m_container)
        spawn(changeLocationSwitch(m_container->read(screenRefProvider), false, value));
}

void LocationSettingsState::sliderMoved(double value)
{
    if (!m_container)
        return;
    // Covers a move that arrives before recompute() has created the slider; the stored sensitivity
    // is then the baseline for the comparison.
    if (!m_slider)
        m_slider.emplace(m_container->read(location::locationSensitivityNotifierProvider));
    const std::optional<location::MovementRequired> reported = m_slider->move(value);
    // Emitted before the early return because the position has changed even when the step has not.
    Q_EMIT sliderChanged();
    if (!reported)
        return;
    // A running saver finds the new entry on its next pass. Starting a second one would let two
    // saves overlap and finish out of order.
    m_saves->pending.append(*reported);
    if (!m_saves->running)
        spawn(saveInOrder(m_container->read(screenRefProvider), m_saves));
}

// Static and given shared ownership of the queue, so it touches no page member and the queue stays
// alive if the page is destroyed during a save.
QCoro::Task<void> LocationSettingsState::saveInOrder(Ref ref, std::shared_ptr<SaveQueue> saves)
{
    saves->running = true;
    try {
        while (!saves->pending.isEmpty()) {
            // Taken out before the await, so entries appended meanwhile stay behind it: if
            // standard arrives while more is being saved, the loop saves standard next.
            const location::MovementRequired next = saves->pending.takeFirst();
            co_await changeSensitivity(ref, next);
        }
    } catch (...) {
        // The steps after a failed one do not run.
        saves->pending.clear();
        // Without this reset, later moves would be queued but no saver would start for them.
        saves->running = false;
        throw;
    }
    // Nothing suspends between the last empty check and this line, so a move handled on the same
    // thread cannot be queued in between and left unsaved.
    saves->running = false;
}

} // namespace ql::settings
