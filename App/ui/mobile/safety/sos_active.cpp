/*
 * Raises an SOS as a panic request and runs what follows: a countdown in the notifier's int state,
 * a video session when the button records, and the location auto check-in. A pre-SOS count may
 * come first and ends in `startSOS`, which waits for `createSOSPanic`; no record leads to
 * `endFailedSOS`, a record to `runAcceptedSOS`. The wait is limited, so a record may still come
 * afterwards, and `onLatePanic` then adopts or stops it. Waiting coroutines and callbacks share an
 * alive flag and per-timer tickets with the object and must check them after a wait before
 * touching members.
 */
#include "ui/mobile/safety/sos_active.h"

#include "core/error_handling/exception_handler.h"
#include "core/location/background_location_manager.h"
#include "core/location/location_switches.h"
#include "core/location/ql_location.h"
#include "core/location/report_location_provider.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/async/retry.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/safety/safety_utils.h"
#include "ui/mobile/safety/sos_video_stream_manager.h"

#include <chrono>
#include <coroutine>
#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql::safety {

namespace {

const QString kSosActiveTag = u"sos"_s;
const QString kSosLocationTag = u"BGL"_s;
const QString kSosVideoErrorTag = u"sos-active-provider"_s;
// Both timers move their count by one per tick, so at 1 s the counts are seconds; another value
// here would change how long every countdown lasts.
constexpr auto kSosTick = 1s;

QString sosBoolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

/// A request that never reached the server: the connection failed before any of it went out, and no
/// answer came. A connection closed after the request went out is not one: the server may have taken it.
bool neverReachedServer(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        // This decides whether the panic is sent again, so all three conditions must hold. A
        // refused connection qualifies; one that broke after bytes were written does not, since a
        // repeat could raise a second panic.
        return http.kind() == rest::HttpFailureKind::connectionError && !http.response() && !http.written();
    } catch (...) {
        return false;
    }
}

} // namespace

SosActive::SosActive(Ref ref) : Notifier<int>(kIdle), m_ref(std::move(ref)) {}

// Coroutines and video callbacks hold copies of the shared flag and may run after this; finding it
// false, they leave the object's members alone.
SosActive::~SosActive()
{
    *m_alive = false;
    cancelTicket(m_sosTicket);
    cancelTicket(m_preSosTicket);
}

// Each timer run owns its own flag, shared with its loop. Clearing it ends that loop at its next
// tick, and dropping it here makes the next run allocate a new one, so an old loop can never be
// revived.
void SosActive::cancelTicket(std::shared_ptr<bool>& ticket)
{
    if (ticket)
        *ticket = false;
    ticket.reset();
}

QCoro::Task<void> SosActive::startSOS(std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button,
                                      SosOrigin origin)
{
    // Both flags are needed: a pre-SOS count sets `m_running` without `m_started`, and its own
    // call at the end of the count must get through.
    if (m_started && m_running) {
        Log::d(kSosActiveTag, u"SOS already started, ignoring another start"_s);
        co_return;
    }
    // Copied into the frame because the object may be destroyed during the wait below; after it,
    // only these locals may be used until `*alive` has been checked.
    const auto alive = m_alive;
    const Ref ref = m_ref;
    // Numbers this start, so that a late record can be matched to the newest one in `onLatePanic`.
    const int attempt = ++m_attempt;
    m_started = true;
    m_autoCheckInDone = false;
    m_failed = false;
    m_unconfirmed = false;
    m_accepted = false;
    m_acceptedLast = false;
    m_byHand = origin == SosOrigin::byHand;
    m_running = true;
    m_escortlineId = escortlineId;
    m_button = button;
    m_lastEscortlineId = escortlineId;
    m_lastButton = button;
    // A new try after a failed panic starts from idle, so that another failure is heard again.
    if (state() == kPanicFailed && mounted())
        setCount(kIdle);

    bool video = button && getRecordVideoAudioAction(*button).has_value();
    // For this id the button's own actions are overruled by the organisation's system button,
    // which means video is also on when the organisation has none.
    if (button && button->id == 2)
        video = getSystemSOSVideoAudioAction(ref);

    // Held by the request after this SOS gave up on it; the state may be gone by then.
    CreatePanicNotifier::LateAnswer late = [this, alive, ref, attempt, video, escortlineId,
                                            button](data::safety::CreatePanicResponseModel panic) {
        // With the object gone, no SOS can adopt the panic, so it is stopped through the copied
        // `ref` without touching a member.
        if (*alive)
            onLatePanic(attempt, video, escortlineId, button, std::move(panic));
        else if (panic.panicId)
            spawn(stopLatePanic(ref, *panic.panicId));
    };
    const auto panics = ref.notifier(createPanicNotifierProvider);
    const std::optional<data::safety::CreatePanicResponseModel> panic =
        co_await panics->createSOSPanic(button, video, escortlineId, std::move(late));
    if (!*alive)
        co_return;
    Log::d(kSosActiveTag, u"recordVideoAudio="_s + sosBoolText(video) + u"; isIosBackground="_s + sosBoolText(false));
    if (!panic) {
        // The member must never be told that the SOS runs while nobody may have been alerted.
        endFailedSOS(panics->unconfirmed());
        co_return;
    }
    co_await runAcceptedSOS(*panic, video);
}

// Without video, the countdown covers the time the auto check-in takes to start. With video, a
// different countdown runs while the session opens, and the check-in waits for the login or error
// callback.
QCoro::Task<void> SosActive::runAcceptedSOS(data::safety::CreatePanicResponseModel panic, bool video)
{
    const auto alive = m_alive;
    const Ref ref = m_ref;
    // The countdown that starts next tells the listeners.
    m_accepted = true;
    m_acceptedLast = true;

    if (!video) {
        startSOSTimer(kPlainCountdown);
        // When the check-in is done the count is set to 0 early. The timer's next tick finds 0,
        // clears `m_running` and `m_started` and ends, so a check-in that takes 3 s ends the SOS
        // countdown about a second later at most.
        co_await enableAutoCheckIn();
        if (*alive && mounted())
            setCount(0);
        co_return;
    }

    startSOSTimer(kVideoCountdown);
    // The session needs all four values, and the dereferences below rely on this check.
    if (!panic.panicId || !panic.sessionId || !panic.appKey || !panic.token)
        throw StateError("OpenTok cannot be created and started with null values from create panic api call");
    const qint64 panicId = *panic.panicId;
    const QString sessionId = *panic.sessionId;
    m_panicId = panicId;
    m_video = ref.read(sosVideoStreamManagerProvider);
    // These lambdas return a task but are not coroutines themselves: a coroutine lambda's captures
    // live in the closure, which may be gone before the task ends. They check the flag, then hand
    // over a member coroutine's task, or an empty one when the object no longer exists.
    SosVideoStreamManager::ErrorCallback onError = [this, alive](std::optional<QString> description) -> QCoro::Task<void> {
        if (!*alive)
            return [](std::optional<QString>) -> QCoro::Task<void> { co_return; }(std::nullopt);
        return onVideoError(std::move(description));
    };
    SosVideoStreamManager::LoggedInCallback onLoggedIn = [this, alive, panicId, sessionId]() -> QCoro::Task<void> {
        if (!*alive)
            return []() -> QCoro::Task<void> { co_return; }();
        return onVideoLoggedIn(panicId, sessionId);
    };
    SosVideoStreamManager::LoggedOutCallback onLoggedOut = [this, alive]() {
        if (*alive)
            onStreamingLoggedOut();
    };
    // Set before the session has opened, so that a `stopSOS` during the opening ends it too.
    m_videoSessionOpen = true;
    spawn(m_video->initSession(*panic.appKey, std::move(onError), std::move(onLoggedIn), std::move(onLoggedOut), sessionId,
                               *panic.token));
    // A journey's platform service does not exist on this system.
}

void SosActive::onLatePanic(int attempt, bool video, std::optional<qint64> escortlineId,
                            std::optional<rest::QLCustomButton> button, data::safety::CreatePanicResponseModel panic)
{
    // Example: try 1 is given up on and Retry makes `m_attempt` 2. When the record of try 1 then
    // arrives, 1 differs from 2, and that panic is stopped by its id instead of replacing the
    // newer SOS.
    if (attempt != m_attempt || m_started) {
        // A newer SOS was started (Retry): it is the one that runs.
        Log::w(kSosActiveTag, u"A panic was accepted after the SOS gave up on it; a newer SOS was started, stopping it"_s);
        m_mayBeOpen = false;
        if (panic.panicId)
            spawn(stopLatePanic(m_ref, *panic.panicId));
        return;
    }
    m_mayBeOpen = false;
    Log::w(kSosActiveTag, u"A panic was accepted after the SOS gave up on it; it is the running SOS"_s);
    // A pre-SOS count started meanwhile would raise a second SOS.
    cancelTicket(m_preSosTicket);
    m_ready = false;
    // `endFailedSOS` has cleared the running state and marked a failure, so everything `startSOS`
    // had set is put back before the accepted path runs.
    m_started = true;
    m_running = true;
    m_failed = false;
    m_unconfirmed = false;
    m_autoCheckInDone = false;
    // The member read that nobody was alerted: what comes now is not the answer to their press.
    m_byHand = false;
    m_escortlineId = escortlineId;
    m_button = button;
    m_lastEscortlineId = escortlineId;
    m_lastButton = std::move(button);
    // Spawned because this is a plain callback and cannot wait.
    spawn(runAcceptedSOS(std::move(panic), video));
}

// The flags are all written before the state changes, since listeners woken by `kPanicFailed` may
// read them at once.
void SosActive::endFailedSOS(bool unconfirmed)
{
    Log::w(kSosActiveTag,
           unconfirmed ? u"The panic got no answer after it was sent, the SOS ends"_s : u"The panic failed, the SOS ends"_s);
    cancelTicket(m_sosTicket);
    m_running = false;
    m_started = false;
    m_failed = true;
    m_unconfirmed = unconfirmed;
    // Kept once set, and `startSOS` does not reset it. If try 1 gets no answer and try 2 fails
    // before it is sent, `unconfirmed` is false the second time, yet the first panic may still be
    // open and `stopSOS` must say so.
    m_mayBeOpen = m_mayBeOpen || unconfirmed;
    m_accepted = false;
    if (mounted())
        setCount(kPanicFailed);
}

QCoro::Task<void> SosActive::onVideoLoggedIn(qint64 panicId, QString sessionId)
{
    const auto alive = m_alive;
    // The "START" goes out before the check-in is turned on, and the object may disappear during
    // that request, hence the check before the next member call.
    co_await onStreamingLoggedIn(panicId, std::move(sessionId));
    if (*alive)
        co_await enableAutoCheckIn();
}

QCoro::Task<void> SosActive::onVideoError(std::optional<QString> description)
{
    // The check-in is turned on first, so the loss of video does not also cost the location
    // reports. The error is then logged and thrown on to whoever awaits the callback's task.
    co_await enableAutoCheckIn();
    const QString text = description.value_or(u"Unknown OpenTok error"_s);
    const auto failure = std::make_exception_ptr(Exception(text.toStdString()));
    Log::e(kSosVideoErrorTag, u"Exception: "_s + text, failure);
    std::rethrow_exception(failure);
}

void SosActive::startSOSTimer(int countDown)
{
    // The old loop is cancelled first; two loops on the same state would count it down twice as
    // fast.
    cancelTicket(m_sosTicket);
    m_sosTicket = std::make_shared<bool>(true);
    m_running = true;
    setCount(countDown);
    spawn(runSosTimer(m_sosTicket, m_alive));
}

// Counts the state down to 0 and then marks the SOS as no longer running. From 3 the ticks give 2,
// 1 and 0, and the third one ends the loop. A state set to 0 or below from outside ends it at the
// next tick as well.
QCoro::Task<void> SosActive::runSosTimer(std::shared_ptr<bool> ticket, std::shared_ptr<bool> alive)
{
    Clock* clock = m_ref.read(clockProvider);
    while (true) {
        co_await clock->sleep(kSosTick);
        // `*alive` has to come first: `mounted()` and `state()` belong to the object, which may
        // have been destroyed during the sleep.
        if (!*alive || !*ticket || !mounted())
            co_return;
        if (state() > 0)
            setCount(state() - 1);
        if (state() <= 0) {
            m_running = false;
            m_started = false;
            cancelTicket(m_sosTicket);
            co_return;
        }
    }
}

// Starts the count that precedes an SOS, or restarts it from 0 when one is running. It uses
// `sosTimerProvider` and leaves the notifier's own state to the SOS countdown, apart from clearing
// an earlier failure.
void SosActive::startSOSTimeRemaining(std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button)
{
    m_running = true;
    m_ready = true;
    m_failed = false;
    m_unconfirmed = false;
    m_accepted = false;
    m_acceptedLast = false;
    m_escortlineId = escortlineId;
    m_button = std::move(button);
    if (state() == kPanicFailed && mounted())
        setCount(kIdle);
    m_ref.notifier(sosTimerProvider)->setState(0);
    cancelTicket(m_preSosTicket);
    m_preSosTicket = std::make_shared<bool>(true);
    spawn(runPreSosTimer(m_preSosTicket, m_alive));
}

QCoro::Task<void> SosActive::runPreSosTimer(std::shared_ptr<bool> ticket, std::shared_ptr<bool> alive)
{
    Clock* clock = m_ref.read(clockProvider);
    const auto count = m_ref.notifier(sosTimerProvider);
    while (true) {
        co_await clock->sleep(kSosTick);
        if (!*alive || !*ticket)
            co_return;
        count->setState(count->state() + 1);
        // With a limit of 5, the fifth tick would reach this. The count goes back to 0 before the
        // SOS starts, and `stopSOSTimeRemaining` clears this loop's own ticket, which no longer
        // matters because the ticket is not read again.
        if (count->state() >= kPreSosSeconds) {
            count->setState(0);
            stopSOSTimeRemaining();
            co_await startSOS(m_escortlineId, m_button);
            co_return;
        }
    }
}

// Ends the pre-SOS count only; `m_running` is left as it is, unlike in `cancelSOS`.
void SosActive::stopSOSTimeRemaining()
{
    m_ready = false;
    cancelTicket(m_preSosTicket);
}

// Calls off the pre-SOS count. The countdown, video session and panic of an SOS that has already
// started are not ended here; that takes `stopSOS`.
void SosActive::cancelSOS()
{
    cancelTicket(m_preSosTicket);
    m_running = false;
    m_ready = false;
}

// Also runs when the provider is disposed, so it must work with no SOS active: each step is then
// without effect. `m_lastButton` and `m_lastEscortlineId` are kept.
void SosActive::stopSOS()
{
    Log::d(kSosActiveTag, u"STOP SOS, about to end session"_s);
    // Only the session this SOS opened: ending an earlier SOS's session again would report its logout
    // once more and send that panic's "STOP" a second time.
    if (m_video && m_videoSessionOpen)
        spawn(m_video->endSession());
    m_videoSessionOpen = false;
    Log::d(kSosActiveTag, u"STOP SOS, ended session, about to stop timer etc."_s);
    cancelTicket(m_sosTicket);
    m_running = false;
    m_started = false;
    m_accepted = false;
    m_escortlineId.reset();
    m_button.reset();
    if (m_mayBeOpen) {
        // STOP ends only this SOS: an earlier panic without an answer cannot be stopped from here.
        m_mayBeOpen = false;
        ui::Toast::instance().show(Localization::current().sosAlarmMayStillBeOpen(), ui::ToastType::Error);
    }
}

QCoro::Task<void> SosActive::enableAutoCheckIn()
{
    // Marked at once, so a second call while this one waits does nothing either.
    if (m_autoCheckInDone)
        co_return;
    m_autoCheckInDone = true;
    // From here on no member is used, only this copy, so the coroutine may finish after the object
    // is gone.
    const Ref ref = m_ref;
    if (ref.read(location::autoCheckinEnabledProvider)) {
        Log::d(kSosLocationTag, u"auto-check in already turned on, exiting enableAutoCheckIn"_s);
        co_return;
    }
    if (!ref.read(location::organizationEnabledAutoCheckInProvider))
        co_return;
    // An unknown lifecycle counts as resumed; the value goes to the log and decides nothing below.
    const std::optional<AppLifecycleState> lifecycle = lastLifecycleState();
    const bool resumed = !lifecycle || *lifecycle == AppLifecycleState::resumed;
    Log::d(kSosLocationTag, u"appResumed"_s + sosBoolText(resumed) + u" ;org allows AutoCheckIn, enabling and trying to start"_s);
    co_await AnalyticsStringExtensions::logEvent(u"SOSAutoCheckInEnabled"_s);
    co_await ref.future(location::isLocationPermissionAlwaysAllowProvider);
    co_await ref.notifier(location::autoCheckinEnabledProvider)->setEnabled(true);
    Log::d(kSosLocationTag, u"LocationAlwaysAllowed"_s);
    const auto manager = ref.read(location::backgroundLocationManagerProvider);
    co_await manager->configure(true);
}

QCoro::Task<void> SosActive::onStreamingLoggedIn(qint64 panicId, QString sessionId)
{
    const auto alive = m_alive;
    const Ref ref = m_ref;
    const auto panicState = ref.notifier(changePanicStateNotifierProvider);
    // `changePanic` does not throw: it leaves a failure in its state. The reply is therefore read
    // from there and may be null, in which case `m_archiveId` keeps its value.
    co_await panicState->changePanic(panicId, u"START"_s, sessionId, std::nullopt);
    if (!*alive)
        co_return;
    const ChangePanicState& value = panicState->state();
    const auto* reply = value ? value->valueOrNull() : nullptr;
    const std::optional<QString> archiveId = reply ? reply->archiveId : std::nullopt;
    Log::d(kSosActiveTag,
           u"panicValue state = "_s + (reply ? reply->toString() : u"null"_s) + u" archiveId="_s + archiveId.value_or(u"null"_s));
    if (archiveId)
        m_archiveId = archiveId;
}

void SosActive::onStreamingLoggedOut()
{
    Log::d(kSosActiveTag, u"OpenTok logged out"_s);
    if (mounted())
        setCount(kVideoLoggedOut);
}

const NotifierProvider<SosActive> sosActiveProvider(
    "sosActiveProvider",
    [](Ref& ref) {
        auto made = std::make_shared<SosActive>(ref);
        // The weak pointer keeps the disposal callback from owning the notifier; if it has already
        // been destroyed, there is nothing to stop.
        ref.onDispose([weak = std::weak_ptr<SosActive>(made)] {
            if (const auto held = weak.lock())
                held->stopSOS();
        });
        return made;
    },
    Lifetime::AutoDispose);

// Seconds of the pre-SOS count, going up. A cancelled count leaves its last value here until the
// next start sets it to 0.
const StateProvider<int> sosTimerProvider("sosTimerProvider", [](Ref&) { return 0; });

// A free function, so that it also works after the `SosActive` that asked for the panic is gone.
QCoro::Task<void> stopLatePanic(Ref ref, qint64 panicId)
{
    data::safety::ChangePanicStateRequestModel request;
    request.operation = u"STOP"_s;
    // Callers spawn this and await no result, so a failure is caught and logged here.
    try {
        const auto repository = ref.read(data::safety::safetyRepositoryProvider);
        co_await repository->changePanicState(panicId, std::move(request));
        Log::d(kSosActiveTag, u"Stopped the panic accepted late"_s);
    } catch (...) {
        Log::e(kSosActiveTag, u"Could not stop the panic accepted late"_s, std::current_exception());
    }
}

namespace {

/// One panic request raced against the time the SOS waits for it: whichever ends first wakes the SOS;
/// a record that comes after the wait ended goes to the late listener.
struct PanicFlight {
    // `ended` means that the request finished, with a record or a failure; `gaveUp` that the time
    // ran out first. Whichever is set first wakes the waiter. Both are true once an abandoned
    // request finishes, and its record then goes to `late`.
    bool ended = false;
    bool gaveUp = false;
    std::optional<data::safety::CreatePanicResponseModel> created;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
    std::function<void(data::safety::CreatePanicResponseModel)> late;

    void wake()
    {
        // The handle is emptied before it is resumed, so it cannot be resumed a second time.
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

// A plain pointer: the awaiting frame keeps the flight alive (see SingleFlight's awaiter).
struct PanicFlightAwaiter {
    PanicFlight* flight;
    // Either task may finish before the SOS gets to its `co_await`. No waiter is stored at that
    // moment and the wake does nothing, so suspending afterwards would last forever.
    bool await_ready() const noexcept { return flight->ended || flight->gaveUp; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { flight->waiter = waiter; }
    void await_resume() const noexcept {}
};

// Runs the request with its retries and leaves exactly one of `created` and `failure` set. Its
// shared pointer keeps the flight alive after the SOS has stopped waiting.
QCoro::Task<void> flyPanic(std::shared_ptr<PanicFlight> flight,
                           std::function<QCoro::Task<data::safety::CreatePanicResponseModel>()> attempt, RetryOptions options)
{
    try {
        flight->created = co_await retry<data::safety::CreatePanicResponseModel>(std::move(attempt), std::move(options));
    } catch (...) {
        flight->failure = std::current_exception();
    }
    flight->ended = true;
    if (!flight->gaveUp) {
        flight->wake();
    } else if (flight->created && flight->late) {
        flight->late(*flight->created);
    } else if (flight->failure) {
        Log::w(kSosActiveTag, u"A panic given up on failed"_s, flight->failure);
    }
}

// Ends the waiting, not the request, which goes on and may still deliver a record. `gaveUp` is set
// before the wake because the resumed code reads it to tell the two outcomes apart.
QCoro::Task<void> giveUpOnPanic(std::shared_ptr<PanicFlight> flight, Clock* clock, std::chrono::milliseconds wait)
{
    co_await clock->sleep(wait);
    if (flight->ended || flight->gaveUp)
        co_return;
    flight->gaveUp = true;
    flight->wake();
}

} // namespace

// Reads the position, builds the request, then races it against a time limit and stores the
// outcome as the state. No record means failure, and `unconfirmed()` then tells whether the server
// may have the panic all the same.
QCoro::Task<std::optional<data::safety::CreatePanicResponseModel>>
CreatePanicNotifier::createSOSPanic(std::optional<rest::QLCustomButton> button, bool recordVideo,
                                    std::optional<qint64> escortlineId, LateAnswer late)
{
    using data::safety::CreatePanicResponseModel;
    const Ref ref = m_ref;
    // Numbers this request in a count that the late listener can compare with.
    const int asked = ++*m_requests;
    m_unconfirmed = false;
    setState(AsyncValue<CreatePanicResponseModel>::loading());
    const auto handler = ref.read(exceptionHandlerProvider);

    std::optional<maps::QLLatLng> position;
    data::safety::CreatePanicRequestModel request;
    std::exception_ptr failure;
    try {
        position = co_await ref.read(location::qlLocationProvider)->requestCurrentLatLong();
        if (!button || !button->id || !button->name)
            throw ArgumentError("A panic needs a button with an id and a name", "button");
        request.latitude = position ? position->latitude() : 0;
        request.longitude = position ? position->longitude() : 0;
        request.buttonId = *button->id;
        request.buttonName = *button->name;
        request.escortlineId = escortlineId;
        request.archive = recordVideo;
        // Without a position the server must not take 0, 0 for where the member is.
        request.fakeGis = !position;
        request.phoneNumber = SafetyUtils::requestPhoneNumber(ref, *button);
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing has been sent yet, so `m_unconfirmed` stays false and the failure is a certain one.
    if (failure) {
        if (mounted())
            setState(AsyncValue<CreatePanicResponseModel>::error(failure));
        co_await showSafetyFailure(handler, failure, false);
        co_return std::nullopt;
    }

    auto flight = std::make_shared<PanicFlight>();
    // A late record becomes the state only while no newer panic was asked for.
    // The count lives as long as this notifier: while it can be locked, `this` is alive.
    flight->late = [this, requests = std::weak_ptr<int>(m_requests), asked,
                    late = std::move(late)](CreatePanicResponseModel created) {
        const auto count = requests.lock();
        if (count && *count == asked && mounted())
            setState(AsyncValue<CreatePanicResponseModel>::data(created));
        // Called even when a newer request owns the state: the caller still has to adopt or stop
        // this panic.
        if (late)
            late(std::move(created));
    };
    const auto repository = ref.read(data::safety::safetyRepositoryProvider);
    // Captures copies, because the request may go on after this frame has ended.
    std::function<QCoro::Task<CreatePanicResponseModel>()> attempt = [repository, request]() {
        return repository->createPanic(request);
    };
    RetryOptions options;
    options.clock = *ref.read(clockProvider);
    options.retryIf = neverReachedServer;
    options.onRetry = [](const std::exception_ptr& error) {
        Log::w(kSosActiveTag, u"Panic did not reach the server, trying again"_s, error);
    };
    Clock* clock = ref.read(clockProvider);
    // One limit for all tries together, not for each: with a receive time-out of 30 s and 25 s
    // spent on retries, the last try has 5 s left to be answered.
    const std::chrono::milliseconds wait = ref.read(rest::qlHttpClientProvider)->options().receiveTimeout;
    spawn(flyPanic(flight, std::move(attempt), std::move(options)));
    spawn(giveUpOnPanic(flight, clock, wait));
    co_await PanicFlightAwaiter {flight.get()};

    std::optional<CreatePanicResponseModel> created = flight->created;
    if (flight->gaveUp) {
        Log::w(kSosActiveTag, u"No answer to the panic in time, the SOS fails; its answer is still awaited"_s);
        // Giving up produces no exception of its own, so a receive time-out is built for it.
        // Marked as written, it goes through the same check below as a real failure.
        rest::RequestOptions given;
        given.method = "POST";
        given.path = u"/contacts/panics"_s;
        rest::HttpFailure unanswered(given, rest::HttpFailureKind::receiveTimeout);
        unanswered.setWritten(true); // still under way
        failure = std::make_exception_ptr(unanswered);
    } else {
        failure = flight->failure;
    }
    m_unconfirmed = failure && rest::HttpFailure::mayHaveArrived(failure);
    if (failure) {
        if (mounted())
            setState(AsyncValue<CreatePanicResponseModel>::error(failure));
        if (m_unconfirmed) {
            // Not "network unavailable" nor "not alerted": the server may have taken it.
            Log::e(kSosActiveTag, u"The panic may have reached the server; its answer did not come"_s, failure);
            ui::Toast::instance().show(Localization::current().sosAlarmUnconfirmed(), ui::ToastType::Error);
        } else {
            co_await showSafetyFailure(handler, failure, false);
        }
    } else if (mounted()) {
        // Without a failure the flight has ended with a record, so `created` holds a value here.
        setState(AsyncValue<CreatePanicResponseModel>::data(*created));
    }
    // The report never fails and may wait long (its own service, its own time-out): it must not hold
    // back the end of a failed SOS nor a new try.
    spawn(location::reportLocation(ref, position));
    co_return failure ? std::nullopt : created;
}

const NotifierProvider<CreatePanicNotifier> createPanicNotifierProvider("createPanicNotifierProvider", [](Ref& ref) {
    return std::make_shared<CreatePanicNotifier>(ref);
});

// Failures, a missing id included, end up in the state and are not thrown, so callers must look at
// the state after waiting. If the notifier is unmounted the request is still sent, but its outcome
// is not stored.
QCoro::Task<void> ChangePanicStateNotifier::changePanic(std::optional<qint64> panicId, QString operation,
                                                        std::optional<QString> sessionId, std::optional<QString> archiveId)
{
    using data::safety::ChangePanicStateResponseModel;
    try {
        if (!panicId)
            throw StateError("No panic to change");
        if (mounted())
            setState(AsyncValue<ChangePanicStateResponseModel>::loading());
        data::safety::ChangePanicStateRequestModel request;
        request.archiveId = std::move(archiveId);
        request.sessionId = std::move(sessionId);
        request.operation = std::move(operation);
        // Made before the request is moved into the repository call, and flushed so that the line
        // appears at once even when stdout is buffered.
        const QByteArray line = (request.toString() + u'\n').toUtf8();
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fflush(stdout);
        const auto repository = m_ref.read(data::safety::safetyRepositoryProvider);
        ChangePanicStateResponseModel reply = co_await repository->changePanicState(*panicId, std::move(request));
        if (mounted())
            setState(AsyncValue<ChangePanicStateResponseModel>::data(std::move(reply)));
    } catch (...) {
        if (mounted())
            setState(AsyncValue<ChangePanicStateResponseModel>::error(std::current_exception()));
    }
}

const NotifierProvider<ChangePanicStateNotifier>
    changePanicStateNotifierProvider("changePanicStateNotifierProvider",
                                     [](Ref& ref) { return std::make_shared<ChangePanicStateNotifier>(ref); });

} // namespace ql::safety
