#pragma once

// The location settings page: the two location switches, and how much movement the device needs
// before it reports its position again.

#include "core/location/location_switches.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace ql::settings {

/// Stores a location switch, then reconfigures background location with `restartTracking`, so the
/// tracking follows the switches as they are now.
QCoro::Task<void> changeLocationSwitch(Ref ref, bool autoCheckIn, bool value);

/// Stores the sensitivity ("locationSensitivity"), then has the tracker reload its report settings.
QCoro::Task<void> changeSensitivity(Ref ref, location::MovementRequired value);

/// The movement slider's rule: every value the slider reports becomes its position; the sensitivity at
/// the whole-number position is reported only when it differs from the last one reported.
class MovementRequiredSlider {
public:
    explicit MovementRequiredSlider(location::MovementRequired initial);

    /// The sensitivity to report for a moved-to value, or none.
    std::optional<location::MovementRequired> move(double value);

    double position() const { return m_position; }
    location::MovementRequired current() const { return m_current; }

private:
    double m_position;
    location::MovementRequired m_current;
    location::MovementRequired m_lastReported;
};

/// The page (`LocationSettingsPage.qml`): which rows show, the switches, whether the organisation
/// enforces them, and the slider. It follows the location providers while it exists.
class LocationSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autoCheckInShown READ autoCheckInShown NOTIFY changed)
    Q_PROPERTY(bool autoCheckIn READ autoCheckIn NOTIFY changed)
    Q_PROPERTY(bool incidentZoneShown READ incidentZoneShown NOTIFY changed)
    Q_PROPERTY(bool incidentZone READ incidentZone NOTIFY changed)
    Q_PROPERTY(bool sliderShown READ sliderShown NOTIFY changed)
    Q_PROPERTY(bool enforced READ enforced NOTIFY changed)
    /// The slider's position, 0 to 2, from the stored sensitivity when the page is first shown.
    Q_PROPERTY(double sliderPosition READ sliderPosition NOTIFY sliderChanged)

public:
    explicit LocationSettingsState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit LocationSettingsState(ProviderContainer& container, QObject* parent = nullptr);

    bool autoCheckInShown() const { return m_autoCheckInShown; }
    bool autoCheckIn() const { return m_autoCheckIn; }
    bool incidentZoneShown() const { return m_incidentZoneShown; }
    bool incidentZone() const { return m_incidentZone; }
    bool sliderShown() const { return m_sliderShown; }
    bool enforced() const { return m_enforced; }
    double sliderPosition() const { return m_slider ? m_slider->position() : 1.0; }

    /// The member changed a switch: stored, then tracking reconfigured; a failure goes on to the
    /// uncaught-error handler and the steps after it do not run.
    Q_INVOKABLE void setAutoCheckIn(bool value);
    Q_INVOKABLE void setIncidentZone(bool value);
    /// The slider reports `value` while it is moved.
    Q_INVOKABLE void sliderMoved(double value);

Q_SIGNALS:
    void changed();
    void sliderChanged();

private:
    void follow();
    void recompute();

    ProviderContainer* m_container = nullptr;
    bool m_autoCheckInShown = false;
    bool m_autoCheckIn = false;
    bool m_incidentZoneShown = false;
    bool m_incidentZone = false;
    bool m_sliderShown = false;
    bool m_enforced = false;
    std::optional<MovementRequiredSlider> m_slider;
    /// Sensitivities reported and not yet saved: saved one after the other, in order.
    struct SaveQueue {
        QList<location::MovementRequired> pending;
        bool running = false;
    };
    std::shared_ptr<SaveQueue> m_saves = std::make_shared<SaveQueue>();
    static QCoro::Task<void> saveInOrder(Ref ref, std::shared_ptr<SaveQueue> saves);
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::settings
