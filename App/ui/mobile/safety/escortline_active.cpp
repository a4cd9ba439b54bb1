/*
 * Runs the countdown of a timed journey and the requests that create and stop it on the server.
 * startTimer() starts the ticks and, for a new journey, stores a local record from which
 * initFromLocalInfo() can resume. The count is the notifier's state; it reaches 0 by ticking or at
 * once through raiseJourneySOS(). Creating a journey uses a position fetched beforehand, and a
 * request made during the fetch waits for it. Stopping on the server and stopping the local
 * countdown are separate calls, and neither does the other's work.
 */
#include "ui/mobile/safety/escortline_active.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/location/ql_location.h"
#include "core/location/report_location_provider.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ui/mobile/safety/safety_utils.h"

#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql::safety {

namespace {

constexpr auto kJourneyTick = 1s;
/// The home page's warning mark: a jump of the clock passes it on the way down.
constexpr int kJourneyWarningMark = 45;

using JourneyJson = nlohmann::ordered_json;

// A missing key or another JSON type gives none instead of throwing, so the caller can give up on
// a damaged record quietly.
std::optional<QString> recordText(const JourneyJson& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> recordInteger(const JourneyJson& record, const char* key)
{
    const auto it = record.find(key);
    // Numbers stored as fractions are turned down as well: 600 is taken, 600.0 is not.
    if (it == record.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

EscortlineActiveNotifier::EscortlineActiveNotifier(Ref ref) : Notifier<int>(kIdle), m_ref(std::move(ref)) {}

// Without a Ref there is no clock: runTicks() ends at once, and tick() just takes one off per
// call.
EscortlineActiveNotifier::EscortlineActiveNotifier() : Notifier<int>(kIdle) {}

EscortlineActiveNotifier::~EscortlineActiveNotifier()
{
    *m_alive = false;
}

// The running loop holds its own share of the ticket, so the flag must be set to false; dropping
// the pointer alone would not end the loop.
void EscortlineActiveNotifier::cancelTicks()
{
    if (m_ticket)
        *m_ticket = false;
    m_ticket.reset();
}

// Without a `startTime` the journey is new and begins now with the full interval. With one, in
// milliseconds since the epoch, it is resumed with the time that is left.
QCoro::Task<void> EscortlineActiveNotifier::startTimer(Ref ref, QString pin, qint64 intervalSeconds, qint64 escortlineId,
                                                       rest::QLCustomButton button, std::optional<qint64> startTime)
{
    const qint64 now = ref.read(clockProvider)->nowMsSinceEpoch();
    const bool fresh = !startTime;
    qint64 remaining = intervalSeconds;
    if (fresh) {
        startTime = now;
        // A new journey starts with its own SOS kind: a duress code entered on an earlier journey must not
        // make this one's SOS silent.
        m_silentSOS = false;
    } else {
        // A resumed journey whose time is over returns before the count, the pin and the id are
        // touched.
        if (now - *startTime >= intervalSeconds * 1000) {
            m_running = false;
            co_return;
        }
        // Whole seconds left, rounded down: 600 s started 90.5 s ago gives 509500 / 1000 = 509.
        remaining = (intervalSeconds * 1000 + *startTime - now) / 1000;
    }
    m_startTime = startTime;
    m_sosByHand = false;
    m_pin = pin;
    m_interval = intervalSeconds;
    m_escortlineId = escortlineId;
    m_button = button;
    setCount(int(remaining));

    // An earlier loop must end before a new one begins, or both would take seconds off the same
    // count.
    cancelTicks();
    m_running = true;
    m_ticket = std::make_shared<bool>(true);
    // The loop gets its own copies of both flags, as it may wake after a restart or after this
    // object is gone.
    spawn(runTicks(m_ticket, m_alive));

    // A resumed journey already has its record, and its attempts must not be refilled:
    // initFromLocalInfo() puts the stored number back after this call.
    if (fresh) {
        resetRemainingAttempts(ref);
        co_await SafetyUtils::setLocalEscortline(ref, std::move(pin), *startTime, intervalSeconds, escortlineId,
                                                 std::move(button));
    }
}

QCoro::Task<void> EscortlineActiveNotifier::runTicks(std::shared_ptr<bool> ticket, std::shared_ptr<bool> alive)
{
    if (!m_ref)
        co_return;
    Clock* clock = m_ref->read(clockProvider);
    while (true) {
        co_await clock->sleep(kJourneyTick);
        // The order matters: the alive flag belongs to this frame, while mounted() is a call on
        // the object and must not be reached once it is destroyed. The ticket ends a loop that
        // cancelTicks() has called off.
        if (!*alive || !*ticket || !mounted())
            co_return;
        tick();
        // tick() clears m_running when the count reaches 0, which ends the loop without another
        // sleep.
        if (!m_running)
            co_return;
    }
}

void EscortlineActiveNotifier::tick()
{
    int next = state();
    if (next >= 1)
        next -= 1;
    // The wall clock decides when it says less: after a suspend or late timers the count takes the true
    // value at once instead of pushing the deadline back.
    if (m_startTime && m_ref) {
        // With the count at 10 and 3200 ms left, `next` is 9 but the clock says 3, so the count
        // becomes 3. When the clock says more, for instance after being set back, the count still
        // goes down by one. Past the deadline the value is held at 0.
        const qint64 left = m_interval * 1000 + *m_startTime - m_ref->read(clockProvider)->nowMsSinceEpoch();
        // Rounding to the nearest second absorbs small timer delays: 8960 ms left still reads 9,
        // where rounding down would skip to 8.
        const qint64 byClock = qint64(std::llround(double(left) / 1000.0));
        if (byClock < next)
            next = int(std::max<qint64>(byClock, 0));
    }
    // A jump from 50 to 30 sets 45 first and then 30. A plain step from 46 to 45 lands on the mark
    // by itself and needs no extra stop.
    if (state() > kJourneyWarningMark && next < kJourneyWarningMark)
        setCount(kJourneyWarningMark);
    if (next != state())
        setCount(next);
    if (state() <= 0) {
        m_running = false;
        cancelTicks();
    }
}

// Resumes a journey from the stored record. A missing record, a field of the wrong type, an
// unreadable button or an elapsed time ends the attempt here, with the count left as it was.
QCoro::Task<void> EscortlineActiveNotifier::initFromLocalInfo(Ref ref)
{
    const std::optional<JourneyJson> record = SafetyUtils::getLocalEscortlineInfo(ref);
    if (!record)
        co_return;
    const std::optional<QString> pin = recordText(*record, "pinCode");
    const std::optional<qint64> startTime = recordInteger(*record, "startTime");
    const std::optional<qint64> interval = recordInteger(*record, "intervalSeconds");
    const std::optional<qint64> journeyId = recordInteger(*record, "escortlineId");
    const auto buttonJson = record->find("button");
    if (!pin || !startTime || !interval || !journeyId || buttonJson == record->end() || !buttonJson->is_object())
        co_return;
    std::optional<rest::QLCustomButton> button;
    try {
        button = rest::QLCustomButton::fromJson(*buttonJson);
    } catch (const std::exception&) {
        co_return;
    }
    const qint64 now = ref.read(clockProvider)->nowMsSinceEpoch();
    // The interval is in seconds and the start in milliseconds: 600 s puts the deadline 600000 ms
    // after the start. Exactly on the deadline counts as over.
    if (*interval * 1000 + *startTime - now <= 0)
        co_return;
    const QString storedPin = *pin;
    const rest::QLCustomButton storedButton = *button;
    const std::optional<qint64> storedStart = startTime;
    co_await startTimer(ref, storedPin, *interval, *journeyId, storedButton, storedStart);
    const qint64 stored = SafetyUtils::getRemainingAttempts(ref);
    m_remainingAttempts = stored > 0 ? int(stored) : kAttempts;
}

// Ends the journey on this device: the ticks stop and the local record is cleared, so that
// initFromLocalInfo() has nothing to resume. The server is not told here; that is
// StopEscortlineNotifier's part.
void EscortlineActiveNotifier::stopEscortline(Ref ref)
{
    cancelTicks();
    m_running = false;
    m_escortlineId.reset();
    m_pin.clear();
    m_interval = 0;
    m_button.reset();
    spawn(SafetyUtils::clearLocalEscortline(ref));
}

void EscortlineActiveNotifier::resetRemainingAttempts(Ref ref)
{
    m_remainingAttempts = kAttempts;
    spawn(SafetyUtils::setRemainingAttempts(ref, kAttempts));
}

// Takes one attempt off, stores the new number for a later resume and returns what is left.
// Nothing happens here when it reaches 0; the caller has to act on the result.
int EscortlineActiveNotifier::pinCodeError(Ref ref)
{
    m_remainingAttempts -= 1;
    spawn(SafetyUtils::setRemainingAttempts(ref, m_remainingAttempts));
    return m_remainingAttempts;
}

void EscortlineActiveNotifier::raiseJourneySOS(Ref ref, bool silent)
{
    m_silentSOS = silent;
    m_sosByHand = true;
    cancelTicks();
    resetRemainingAttempts(ref);
    // The count goes to 0 last, so whoever reacts to it finds the SOS flags already set and the
    // ticks called off.
    setCount(0);
}

const NotifierProvider<EscortlineActiveNotifier> escortlineActiveProvider("escortlineActiveProvider", [](Ref& ref) {
    return std::make_shared<EscortlineActiveNotifier>(ref);
});

const StateProvider<bool> journeyCheckInUnansweredProvider("journeyCheckInUnansweredProvider", [](Ref&) { return false; });

// Clears the position, the held request and the callback together. The fetch generation is left
// out on purpose: it must keep rising to tell an old fetch from the current one.
void CreateEscortlineNotifier::reset()
{
    m_position.reset();
    m_pending = false;
    m_pendingButton.reset();
    m_pendingInterval = 0;
    m_pendingUnit.clear();
    m_callback = nullptr;
}

QCoro::Task<void> CreateEscortlineNotifier::requestCurrentPosition()
{
    reset();
    // If a second fetch starts before the first ends, the first comes back holding 1 while the
    // member is at 2, and its result is dropped.
    const quint64 generation = ++m_fetchGeneration;
    const Ref ref = m_ref;
    std::optional<maps::QLLatLng> position;
    try {
        position = co_await ref.read(location::qlLocationProvider)->requestCurrentLatLong();
    } catch (...) {
        position.reset(); // a failed fetch is no position
    }
    if (!mounted() || generation != m_fetchGeneration)
        co_return; // a later fetch replaced this one
    m_position = position;
    // A request made during the fetch goes out now, even when the fetch failed and the position is
    // empty.
    if (m_pending && m_pendingButton)
        co_await createWith(position);
}

QCoro::Task<void> CreateEscortlineNotifier::createEscortline(rest::QLCustomButton button, qint64 interval, QString timeUnit,
                                                             Callback callback)
{
    m_callback = std::move(callback);
    // While the fetch is still running the request is held and shown as loading;
    // requestCurrentPosition() sends it when the fetch ends.
    if (!m_position) {
        m_pending = true;
        m_pendingButton = std::move(button);
        m_pendingInterval = interval;
        m_pendingUnit = std::move(timeUnit);
        setState(AsyncValue<data::safety::SafetyResponseModel>::loading());
        co_return;
    }
    m_pending = false;
    // createWith() takes the request from these fields, so they are filled on the direct path as
    // well.
    m_pendingButton = std::move(button);
    m_pendingInterval = interval;
    m_pendingUnit = std::move(timeUnit);
    co_await createWith(*m_position);
}

QCoro::Task<void> CreateEscortlineNotifier::createWith(std::optional<maps::QLLatLng> position)
{
    using data::safety::SafetyResponseModel;
    const Ref ref = m_ref;
    // Copied out before reset() clears them. The waits below then work on these locals, whatever a
    // later call puts into the members. The position came in by value and outlasts the reset too.
    const std::optional<rest::QLCustomButton> button = m_pendingButton;
    const qint64 interval = m_pendingInterval;
    const QString unit = m_pendingUnit;
    const Callback callback = m_callback;
    reset();
    const auto handler = ref.read(exceptionHandlerProvider);

    data::safety::CreateEscortlineRequestModel request;
    std::exception_ptr failure;
    try {
        if (!button || !button->id || !button->name)
            throw ArgumentError("A journey needs a button with an id and a name", "button");
        const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
        const std::optional<rest::QLAccount>& account = session->currentAccount();
        if (!account || !account->deviceId)
            throw StateError("A journey needs the active account's device id");
        // The callback number only with the button's action: none (null) when no number is set.
        const std::optional<QString> phone =
            getSendPhoneNumberAction(*button) ? SafetyUtils::getCallbackNumber(ref) : std::optional<QString>(QString());
        request = data::safety::CreateEscortlineRequestModel::create(position ? position->latitude() : 0,
                                                                     position ? position->longitude() : 0, *button->id,
                                                                     *button->name, phone, interval, unit, *account->deviceId);
        // Without a position the server must not take 0, 0 for where the member is.
        request.fakeGis = !position;
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch block, because a coroutine cannot co_await inside a handler.
    if (failure) {
        if (mounted())
            setState(AsyncValue<SafetyResponseModel>::error(failure));
        co_await showSafetyFailure(handler, failure);
        co_await location::reportLocation(ref, position); // after every attempt
        co_return;
    }

    if (mounted())
        setState(AsyncValue<SafetyResponseModel>::loading());
    std::optional<SafetyResponseModel> answer;
    try {
        answer = co_await ref.read(data::safety::safetyRepositoryProvider)->createEscortline(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (mounted())
            setState(AsyncValue<SafetyResponseModel>::error(failure));
        co_await showSafetyFailure(handler, failure);
    } else {
        if (mounted())
            setState(AsyncValue<SafetyResponseModel>::data(*answer));
        // The callback does not depend on mounted(): the request has succeeded whether or not the
        // state is still watched. It runs before the location report, so the caller does not wait
        // for that.
        if (callback)
            callback(*answer);
    }
    co_await location::reportLocation(ref, position);
}

const NotifierProvider<CreateEscortlineNotifier>
    createEscortlineNotifierProvider("createEscortlineNotifierProvider",
                                     [](Ref& ref) { return std::make_shared<CreateEscortlineNotifier>(ref); });

QCoro::Task<std::optional<data::safety::SafetyResponseModel>> StopEscortlineNotifier::stopEscortline(qint64 escortlineId,
                                                                                                     rest::QLCustomButton button)
{
    using data::safety::SafetyResponseModel;
    const Ref ref = m_ref;
    setState(AsyncValue<SafetyResponseModel>::loading());
    const auto handler = ref.read(exceptionHandlerProvider);
    std::optional<SafetyResponseModel> answer;
    std::exception_ptr failure;
    try {
        std::optional<maps::QLLatLng> position;
        // The inner try keeps a failed position fetch from failing the stop itself: the request
        // then goes out with 0, 0 and `fakeGis` set.
        try {
            position = co_await ref.read(location::qlLocationProvider)->requestCurrentLatLong();
        } catch (...) {
            position.reset(); // a failed fetch is no position
        }
        if (!button.id || !button.name)
            throw ArgumentError("A journey needs a button with an id and a name", "button");
        data::safety::StopEscortlineRequestModel request;
        request.latitude = position ? position->latitude() : 0;
        request.longitude = position ? position->longitude() : 0;
        request.buttonId = *button.id;
        request.buttonName = *button.name;
        request.fakeGis = !position;
        answer = co_await ref.read(data::safety::safetyRepositoryProvider)->stopEscortline(escortlineId, std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (mounted())
            setState(AsyncValue<SafetyResponseModel>::error(failure));
        co_await showSafetyFailure(handler, failure, false);
        // None tells the caller that the stop failed. The local countdown has not been touched on
        // either outcome.
        co_return std::nullopt;
    }
    if (mounted())
        setState(AsyncValue<SafetyResponseModel>::data(*answer));
    co_return answer;
}

const NotifierProvider<StopEscortlineNotifier> stopEscortlineNotifierProvider("stopEscortlineNotifierProvider", [](Ref& ref) {
    return std::make_shared<StopEscortlineNotifier>(ref);
});

QCoro::Task<void> stopEscortlinePlatformService(Ref)
{
    co_return;
}

QString toTimeString(qint64 seconds)
{
    // A time below zero is shown as "00:00".
    if (seconds < 0)
        seconds = 0;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    // Pads to two digits without cutting longer numbers: 5 becomes "05", while 100 hours stay
    // "100".
    const auto two = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    // Hours appear only when there are some: 65 gives "01:05" and 3661 gives "01:01:01".
    if (hours == 0)
        return two(minutes) + u':' + two(rest);
    return two(hours) + u':' + two(minutes) + u':' + two(rest);
}

} // namespace ql::safety
