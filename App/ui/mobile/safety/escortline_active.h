#pragma once

// The running Escortline journey: its countdown, its stored record and what survives a restart, and the
// two notifiers that tell the server when a journey starts and ends.

#include "data/models/safety/safety_responses.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_maps/ql_lat_lng.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql::safety {

/// The running Escortline journey as its remaining seconds (-2 before any journey in this run), with
/// the running flag, the journey id, its PIN and check-in interval, its button, the remaining PIN
/// attempts and the silent-SOS flag. The countdown ticks once a second on the app's clock; each tick
/// takes the remaining time from the interval's start and the clock's wall time, so a suspended
/// machine or a late timer never pushes the deadline back. It never ends a journey by itself: the home
/// page does. Lives for the whole run.
class EscortlineActiveNotifier : public Notifier<int> {
public:
    static constexpr int kIdle = -2;
    static constexpr int kAttempts = 3;

    explicit EscortlineActiveNotifier(Ref ref);
    ~EscortlineActiveNotifier() override;

    /// Starts a fresh interval (no `startTime`: now, attempts back to 3, the silent flag cleared, the record
    /// rewritten) or
    /// resumes one that began at `startTime` (ms since the epoch); a resumed interval that has already
    /// ended only clears the running flag.
    virtual QCoro::Task<void> startTimer(Ref ref, QString pin, qint64 intervalSeconds, qint64 escortlineId,
                                         rest::QLCustomButton button, std::optional<qint64> startTime = std::nullopt);
    /// Restores a journey from the stored record when its current interval has not ended. A record with
    /// a member missing or of another type is not restored.
    virtual QCoro::Task<void> initFromLocalInfo(Ref ref);
    /// Stops the countdown and forgets the journey (id, PIN, interval, button, the stored record). The
    /// count, the start time, the attempts and the silent flag stay.
    virtual void stopEscortline(Ref ref);
    /// Attempts back to 3, stored.
    void resetRemainingAttempts(Ref ref);
    /// One attempt used up, stored; gives the attempts left.
    int pinCodeError(Ref ref);
    /// The journey's SOS from its page (the SOS button, the duress code, the last wrong code): the silent
    /// flag, the countdown dropped, the attempts back to 3 and the count 0; the journey still counts as
    /// running until the home page ends it.
    void raiseJourneySOS(Ref ref, bool silent);

    bool isRunning() const { return m_running; }
    std::optional<qint64> escortlineId() const { return m_escortlineId; }
    /// The journey PIN; C++ only, never logged or shown.
    const QString& pin() const { return m_pin; }
    qint64 interval() const { return m_interval; }
    std::optional<qint64> startTime() const { return m_startTime; }
    const std::optional<rest::QLCustomButton>& button() const { return m_button; }
    int remainingAttempts() const { return m_remainingAttempts; }
    bool silentSOS() const { return m_silentSOS; }
    /// The count reached 0 because the member raised the SOS on the journey page, not because the time
    /// ran out. Cleared when an interval starts or resumes.
    bool sosByHand() const { return m_sosByHand; }

protected:
    /// For stand-ins in tests: a notifier without a clock or storage.
    EscortlineActiveNotifier();
    void setCount(int count) { setState(count); }

    bool m_running = false;
    std::optional<qint64> m_escortlineId;
    QString m_pin;
    qint64 m_interval = 0;
    std::optional<qint64> m_startTime;
    std::optional<rest::QLCustomButton> m_button;
    int m_remainingAttempts = kAttempts;
    bool m_silentSOS = false;
    bool m_sosByHand = false;

private:
    QCoro::Task<void> runTicks(std::shared_ptr<bool> ticket, std::shared_ptr<bool> alive);
    void tick();
    void cancelTicks();

    std::optional<Ref> m_ref;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<bool> m_ticket;
};

extern const NotifierProvider<EscortlineActiveNotifier> escortlineActiveProvider;

/// A journey check-in got no answer and is being sent again: the running-journey page says so until it
/// goes through, the server refuses it, a newer check-in is made or the journey ends. Kept for the run.
extern const StateProvider<bool> journeyCheckInUnansweredProvider;

/// The state of the last journey-start or journey-end request: none before the first, then loading,
/// the answer or the failure.
using EscortlineCallState = std::optional<AsyncValue<data::safety::SafetyResponseModel>>;

/// Starts a journey on the server (POST "/contacts/escortlines") with a position fetched ahead.
class CreateEscortlineNotifier : public Notifier<EscortlineCallState> {
public:
    using Callback = std::function<void(data::safety::SafetyResponseModel)>;

    explicit CreateEscortlineNotifier(Ref ref) : Notifier<EscortlineCallState>(std::nullopt), m_ref(std::move(ref)) {}

    /// Drops what is held (position, pending creation and its callback), fetches the current position
    /// and holds it; a creation asked for meanwhile is then sent with it.
    QCoro::Task<void> requestCurrentPosition();
    /// Creates the journey now, or once the position fetch has ended (the state is loading till then).
    /// `callback` gets the answer of a successful creation. A failure is shown through the exception
    /// handler with a toast; the position is reported to the location-batch service either way.
    QCoro::Task<void> createEscortline(rest::QLCustomButton button, qint64 interval, QString timeUnit, Callback callback);

    bool isLoading() const { return state() && state()->isLoading(); }
    bool isPending() const { return m_pending; }

private:
    QCoro::Task<void> createWith(std::optional<maps::QLLatLng> position);
    void reset();

    Ref m_ref;
    /// Set once a fetch has ended; none inside when no position could be had.
    std::optional<std::optional<maps::QLLatLng>> m_position;
    bool m_pending = false;
    std::optional<rest::QLCustomButton> m_pendingButton;
    qint64 m_pendingInterval = 0;
    QString m_pendingUnit;
    Callback m_callback;
    quint64 m_fetchGeneration = 0;
};

extern const NotifierProvider<CreateEscortlineNotifier> createEscortlineNotifierProvider;

/// Ends a journey on the server (PUT "/contacts/escortlines/{id}"). It does not stop the local journey.
class StopEscortlineNotifier : public Notifier<EscortlineCallState> {
public:
    explicit StopEscortlineNotifier(Ref ref) : Notifier<EscortlineCallState>(std::nullopt), m_ref(std::move(ref)) {}

    /// Sends the end with the current position; gives the answer, or none after a failure (shown
    /// through the exception handler with a toast, never signing out).
    QCoro::Task<std::optional<data::safety::SafetyResponseModel>> stopEscortline(qint64 escortlineId,
                                                                                 rest::QLCustomButton button);

    bool isLoading() const { return state() && state()->isLoading(); }

private:
    Ref m_ref;
};

extern const NotifierProvider<StopEscortlineNotifier> stopEscortlineNotifierProvider;

/// The journey has no background service on this system: completes at once.
QCoro::Task<void> stopEscortlinePlatformService(Ref ref);

/// The countdown as shown: "mm:ss" under an hour, else "hh:mm:ss"; a negative value counts as 0.
QString toTimeString(qint64 seconds);

} // namespace ql::safety
