#pragma once

#include "data/models/safety/safety_responses.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql::safety {

class SosVideoStreamManager;

/// Who raised an SOS: the member's own press (an SOS button, the pre-SOS count they started, Retry, the
/// journey page's SOS button or its last wrong code), or nothing the member did (a journey whose time
/// ran out).
enum class SosOrigin { byHand, unattended };

/// The SOS state as one count: -2 idle, the remaining seconds while an SOS runs (125 with video, 4
/// without), 0 when its countdown has ended, -5 when the video stream logged out, -3 when the server
/// refused the panic (the SOS ended at once, nobody was alerted). The notifier also holds
/// the running and ready flags, the SOS's button, the journey it belongs to, and the panic and archive
/// ids of the server's replies (kept after the SOS stops, for the "STOP" request). Its two countdowns
/// (the SOS and the ten-second pre-SOS count) run on the app's clock. It never ends an SOS by itself:
/// the home page does. Disposed when nothing listens any more, which stops the SOS.
class SosActive : public Notifier<int> {
public:
    static constexpr int kIdle = -2;
    static constexpr int kVideoLoggedOut = -5;
    static constexpr int kPanicFailed = -3;
    static constexpr int kVideoCountdown = 125;
    static constexpr int kPlainCountdown = 4;
    static constexpr int kPreSosSeconds = 10;

    explicit SosActive(Ref ref);
    ~SosActive() override;

    /// Raises the SOS at once: creates the panic, then runs the short countdown and switches automatic
    /// check-in on (no video) or starts the 125-second countdown and the video session. A second call
    /// while this SOS runs does nothing (one press, one panic). When the panic fails (an answer of the
    /// server, a time-out, or a connection that failed every retry) the SOS ends at once: the count
    /// becomes -3, `failed` is set and the button and journey id stay for another try. Fails when an
    /// SOS with video finds a panic record without its session data.
    virtual QCoro::Task<void> startSOS(std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button,
                                       SosOrigin origin = SosOrigin::byHand);
    /// Starts the pre-SOS count (`sosTimerProvider`, 0 up to 10); at 10 the SOS is raised.
    void startSOSTimeRemaining(std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button);
    /// Stops the pre-SOS count; clears the ready flag.
    void stopSOSTimeRemaining();
    /// Cancels a pending SOS: the pre-SOS count stops, the running and ready flags are cleared.
    void cancelSOS();
    /// Ends the SOS and its video session; the count stays, the panic and archive ids too.
    virtual void stopSOS();
    /// Switches automatic check-in on when the organisation allows it; at most once per SOS.
    QCoro::Task<void> enableAutoCheckIn();
    /// The video stream is up: the panic moves to "START"; the answer's archive id is kept.
    QCoro::Task<void> onStreamingLoggedIn(qint64 panicId, QString sessionId);
    /// The video stream logged out: the count becomes -5.
    void onStreamingLoggedOut();
    /// Starts the SOS countdown from `countDown` (a running countdown is replaced).
    void startSOSTimer(int countDown = kVideoCountdown);

    bool running() const { return m_running; }
    bool ready() const { return m_ready; }
    /// The last SOS ended because its panic failed; cleared when the next SOS or pre-SOS count starts.
    bool failed() const { return m_failed; }
    /// The failed panic went out and got no answer (a connection cut before the answer, no answer in
    /// time): the server may have taken it, so the organisation may have been alerted. Cleared with
    /// `failed`.
    bool unconfirmed() const { return m_unconfirmed; }
    /// A panic sent earlier lost its answer and no record of it came: it may still be open at the server, and
    /// without its id only the organisation can end it. The next STOP says so (`sosAlarmMayStillBeOpen`).
    bool mayBeOpen() const { return m_mayBeOpen; }
    /// The server has accepted the panic of the current SOS (its answer came); until then the SOS is
    /// only being sent. Cleared when the next SOS or pre-SOS count starts and when a panic fails.
    bool accepted() const { return m_accepted; }
    /// The last SOS raised had its panic accepted; kept after it stopped (the member may not have seen
    /// it yet), cleared when the next SOS or pre-SOS count starts.
    bool acceptedLast() const { return m_acceptedLast; }
    /// The member's own press raised the last SOS and its panic was answered while they waited for it.
    /// Otherwise (a journey that ran out, a panic accepted after its failure was shown) the SOS is told
    /// whatever the window's state and its page stays until the member leaves it. Kept after the SOS
    /// stopped; set afresh by the next SOS.
    bool byHand() const { return m_byHand; }
    /// The button and journey of the last SOS raised, kept after it stopped or failed, for showing it.
    const std::optional<rest::QLCustomButton>& lastButton() const { return m_lastButton; }
    std::optional<qint64> lastEscortlineId() const { return m_lastEscortlineId; }
    const std::optional<rest::QLCustomButton>& button() const { return m_button; }
    std::optional<qint64> escortlineId() const { return m_escortlineId; }
    std::optional<qint64> panicId() const { return m_panicId; }
    std::optional<QString> archiveId() const { return m_archiveId; }

protected:
    void setCount(int count) { setState(count); }

    bool m_running = false;
    bool m_ready = false;
    bool m_autoCheckInDone = false;
    bool m_failed = false;
    bool m_unconfirmed = false;
    bool m_mayBeOpen = false;
    bool m_accepted = false;
    bool m_acceptedLast = false;
    bool m_byHand = true;
    /// Set by `startSOS` until the SOS stops or its countdown ends: a second start in between is dropped.
    bool m_started = false;
    std::optional<rest::QLCustomButton> m_button;
    std::optional<qint64> m_escortlineId;
    std::optional<qint64> m_panicId;
    std::optional<QString> m_archiveId;
    std::optional<rest::QLCustomButton> m_lastButton;
    std::optional<qint64> m_lastEscortlineId;

private:
    QCoro::Task<void> runSosTimer(std::shared_ptr<bool> ticket, std::shared_ptr<bool> alive);
    QCoro::Task<void> runPreSosTimer(std::shared_ptr<bool> ticket, std::shared_ptr<bool> alive);
    QCoro::Task<void> onVideoLoggedIn(qint64 panicId, QString sessionId);
    QCoro::Task<void> onVideoError(std::optional<QString> description);
    void endFailedSOS(bool unconfirmed);
    /// The accepted panic's part of an SOS: the countdown, automatic check-in or the video session.
    QCoro::Task<void> runAcceptedSOS(data::safety::CreatePanicResponseModel panic, bool video);
    /// A panic answered after the SOS gave up on it: taken as the running SOS while no newer SOS was
    /// started, otherwise stopped on the server.
    void onLatePanic(int attempt, bool video, std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button,
                     data::safety::CreatePanicResponseModel panic);
    static void cancelTicket(std::shared_ptr<bool>& ticket);

    Ref m_ref;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<bool> m_sosTicket;
    std::shared_ptr<bool> m_preSosTicket;
    std::shared_ptr<SosVideoStreamManager> m_video;
    /// This SOS started a video session that `stopSOS` has not ended yet.
    bool m_videoSessionOpen = false;
    /// Counts the starts of `startSOS`, so that a late panic knows whether a newer SOS followed it.
    int m_attempt = 0;
};

/// Auto-disposed: it lives while something listens (the home page for as long as it exists, the SOS
/// page); when disposed, `stopSOS` runs and the next reader gets a new idle state.
extern const NotifierProvider<SosActive> sosActiveProvider;

/// The pre-SOS count: 0, counting up to 10 while the pre-SOS countdown runs. Kept for the run.
extern const StateProvider<int> sosTimerProvider;

/// The state of the last panic request: none before the first, then loading, the panic record or
/// the failure.
using CreatePanicState = std::optional<AsyncValue<data::safety::CreatePanicResponseModel>>;

/// Stops a panic on the server ("STOP") outside the SOS state, for a panic the server accepted after the
/// SOS gave up on it. A failure is logged.
QCoro::Task<void> stopLatePanic(Ref ref, qint64 panicId);

/// Creates the panic of an SOS on the server (POST "/contacts/panics").
class CreatePanicNotifier : public Notifier<CreatePanicState> {
public:
    /// Hears a panic record the server gave after `createSOSPanic` had given up waiting for it.
    using LateAnswer = std::function<void(data::safety::CreatePanicResponseModel)>;

    explicit CreatePanicNotifier(Ref ref) : Notifier<CreatePanicState>(std::nullopt), m_ref(std::move(ref)) {}

    /// Sends the panic with the current position (0, 0 and "fakeGis" true without one), then starts the
    /// report of the position to the location-batch service, which goes on by itself: the panic's
    /// outcome is given as soon as the server answered (or the request failed). A request that failed
    /// before any of it went out is tried again with back-off (the state stays loading); an answer of the
    /// server, a time-out or a connection closed after the request went out is not.
    /// A final failure becomes the state, goes to the exception handler (without sign-out) and always
    /// shows a toast; one after the request went out without an answer (the server may have taken it)
    /// is never sent again and says so (`sosAlarmUnconfirmed`, `unconfirmed`). Without an outcome within
    /// the member API client's receive time-out the panic counts as failed (a receive time-out) while the
    /// request goes on: a record that comes later goes to `late` (and becomes the state when no newer
    /// panic was asked for since).
    /// Gives this request's panic record, or none; never fails.
    virtual QCoro::Task<std::optional<data::safety::CreatePanicResponseModel>>
    createSOSPanic(std::optional<rest::QLCustomButton> button, bool recordVideo, std::optional<qint64> escortlineId,
                   LateAnswer late = {});

    bool isLoading() const { return state() && state()->isLoading(); }
    /// The last panic failed after it went out, without an answer: the server may have taken it.
    bool unconfirmed() const { return m_unconfirmed; }

private:
    Ref m_ref;
    bool m_unconfirmed = false;
    /// Counts the panics asked for; shared only so that a late answer can tell whether this notifier lives.
    std::shared_ptr<int> m_requests = std::make_shared<int>(0);
};

extern const NotifierProvider<CreatePanicNotifier> createPanicNotifierProvider;

/// The outcome of the last panic-state change: none before the first, then the server's reply or the
/// failure.
using ChangePanicState = std::optional<AsyncValue<data::safety::ChangePanicStateResponseModel>>;

/// Changes a panic's state on the server (PUT "/contacts/panics/<panicId>").
class ChangePanicStateNotifier : public Notifier<ChangePanicState> {
public:
    explicit ChangePanicStateNotifier(Ref ref) : Notifier<ChangePanicState>(std::nullopt), m_ref(std::move(ref)) {}

    /// Sends {archiveId, sessionId, operation} (its text form also to standard output); the reply or the
    /// failure becomes the state. Without a panic id nothing can be sent: the state is the failure.
    virtual QCoro::Task<void> changePanic(std::optional<qint64> panicId, QString operation, std::optional<QString> sessionId,
                                          std::optional<QString> archiveId);

private:
    Ref m_ref;
};

extern const NotifierProvider<ChangePanicStateNotifier> changePanicStateNotifierProvider;

} // namespace ql::safety
