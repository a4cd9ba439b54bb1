/*
 * Carries the user from the journey explanation through choosing a PIN, repeating it and picking a
 * check-in time to the running journey, with one state type serving both PIN steps. Values move
 * forward as route extras: first the button and PIN, later the interval in seconds and the journey
 * id. Nothing is requested from the server until the check-in time page asks
 * CreateEscortlineNotifier for a journey, whose answer opens the running page. That page keeps no
 * countdown of its own but reads the shared notifiers. Navigation runs in spawned coroutines
 * taking arguments by value, because the starting page may close before they finish.
 */
#include "ui/mobile/safety/escortline_page_states.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"
#include "router/secret_text.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/escortline_pin_rules.h"
#include "ui/mobile/safety/safety_utils.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql::safety {

namespace {

// Shared by set-up and the running page: a PIN is chosen at this length, and both validate methods
// stay silent until a code reaches it.
constexpr int kPinPageLength = 4;
constexpr auto kFocusDelay = 100ms;
constexpr int kWarningSeconds = 45;
const QString kHomeRoute = u"/home"_s;

// A value that does not convert to SecretText gives an empty string, so a caller that must tell
// "no PIN" from a PIN has to test canConvert itself, as the set-up page's setPin does.
QString revealed(const QVariant& handle)
{
    return handle.canConvert<router::SecretText>() ? handle.value<router::SecretText>().reveal() : QString();
}

QCoro::Task<void> goHome(Ref ref)
{
    const auto router = ref.read(router::appRouterProvider);
    co_await router->go(kHomeRoute);
}

// Pops the explanation before pushing the PIN page, so going back from PIN entry does not return
// to it. openRunningJourney relies on this when it counts the pages to close.
QCoro::Task<void> replaceExplanation(Ref ref, rest::QLCustomButton button)
{
    const auto router = ref.read(router::appRouterProvider);
    co_await router->pop();
    QVariantMap extra;
    extra.insert(u"button"_s, QVariant::fromValue(button));
    co_await router->push(u"/safety/escortline_set_pin_code"_s, extra);
}

QCoro::Task<void> pushPinPage(Ref ref, QString location, QString pin, rest::QLCustomButton button, bool delayed)
{
    // The repeated PIN takes this path: clickContinueBtn has just emitted focusDropped, and the
    // wait on the app's clock leaves 100 ms for it to take effect before the next page covers this
    // one. The first PIN step passes false and pushes at once.
    if (delayed)
        co_await ref.read(clockProvider)->sleep(kFocusDelay);
    QVariantMap extra;
    extra.insert(u"pin"_s, pin);
    extra.insert(u"button"_s, QVariant::fromValue(button));
    const auto router = ref.read(router::appRouterProvider);
    co_await router->push(location, extra);
}

/// The creation's answer: with an id, the three set-up pages close and the running page opens.
QCoro::Task<void> openRunningJourney(Ref ref, QString pin, qint64 seconds, rest::QLCustomButton button, qint64 journeyId)
{
    const auto router = ref.read(router::appRouterProvider);
    // The three are PIN entry, PIN repeat and check-in time; the explanation was already popped by
    // replaceExplanation. Adding or removing a set-up step means changing this count, or the
    // running page opens over the wrong page.
    for (int i = 0; i < 3; ++i)
        co_await router->pop();
    QVariantMap extra;
    extra.insert(u"pin"_s, pin);
    extra.insert(u"interval"_s, seconds);
    extra.insert(u"button"_s, QVariant::fromValue(button));
    extra.insert(u"escortlineId"_s, journeyId);
    co_await router->push(u"/safety/escortline_active"_s, extra);
}

QCoro::Task<void> createJourney(Ref ref, rest::QLCustomButton button, qint64 interval, QString unit,
                                CreateEscortlineNotifier::Callback callback)
{
    const auto create = ref.notifier(createEscortlineNotifierProvider);
    co_await create->createEscortline(std::move(button), interval, std::move(unit), std::move(callback));
}

// Parses as int, so text beyond the 32-bit range counts as unreadable just like letters do:
// "2147483648" gives none. Zero and negative numbers do parse; range checks are left to the
// callers.
std::optional<qint64> parsedInterval(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

EscortlineButtonPageState::EscortlineButtonPageState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
}

// Needs a container. The callers here test m_container first, and a new caller must do the same.
Ref EscortlineButtonPageState::ref() const
{
    return m_container->read(screenRefProvider);
}

// Keeps the value as handed in beside a typed copy. When it does not hold a button the typed copy
// is empty, and the handlers that need a button return without doing anything.
void EscortlineButtonPageState::setButton(const QVariant& button)
{
    m_buttonValue = button;
    m_button = button.canConvert<rest::QLCustomButton>() ? std::optional(button.value<rest::QLCustomButton>()) : std::nullopt;
    emit buttonChanged();
}

EscortlineExplanationPageState::EscortlineExplanationPageState(QObject* parent)
    : EscortlineExplanationPageState(qmlProviderContainer(), parent)
{
}

EscortlineExplanationPageState::EscortlineExplanationPageState(ProviderContainer* container, QObject* parent)
    : EscortlineButtonPageState(container, parent)
{
}

void EscortlineExplanationPageState::clickContinueBtn()
{
    if (!m_container || !m_button)
        return;
    spawn(replaceExplanation(ref(), *m_button));
}

EscortlineSetPinCodePageState::EscortlineSetPinCodePageState(QObject* parent)
    : EscortlineSetPinCodePageState(qmlProviderContainer(), parent)
{
}

EscortlineSetPinCodePageState::EscortlineSetPinCodePageState(ProviderContainer* container, QObject* parent)
    : EscortlineButtonPageState(container, parent)
{
}

// Decides which PIN step this page is: a SecretText puts it in repeat mode, where the code must
// equal m_chosen, and anything else leaves it in choose mode.
void EscortlineSetPinCodePageState::setPin(const QVariant& pin)
{
    m_pinValue = pin;
    m_chosen = pin.canConvert<router::SecretText>() ? std::optional(revealed(pin)) : std::nullopt;
    emit pinChanged();
}

// Callers check the length first, so an empty duress code cannot match an entered one. Without a
// container the answer is false.
bool EscortlineSetPinCodePageState::checkSameWithDuressCode(const QString& code) const
{
    return m_container && code == SafetyUtils::getDuressCode(ref());
}

// In repeat mode with "1234" chosen, "1234" passes and "1243" does not. The duress code is not
// compared again there, because the choosing step has already refused it.
bool EscortlineSetPinCodePageState::isValid(const QString& code) const
{
    if (code.size() != kPinPageLength)
        return false;
    if (m_chosen)
        return code == *m_chosen;
    return !checkSameWithDuressCode(code);
}

// An unfinished code gives no message, so an error can first appear with the fourth character.
QString EscortlineSetPinCodePageState::validate(const QString& code) const
{
    if (code.size() != kPinPageLength)
        return {};
    if (m_chosen && code != *m_chosen)
        return Localization::current().confirmCodeErrorTip();
    if (!m_chosen && checkSameWithDuressCode(code))
        return Localization::current().escortlineConfirmPINErrorMessage();
    return {};
}

void EscortlineSetPinCodePageState::clickContinueBtn(const QString& code)
{
    if (!m_container || !m_button)
        return;
    if (m_chosen) {
        if (code != *m_chosen)
            return;
        emit focusDropped();
        spawn(pushPinPage(ref(), u"/safety/escortline_checkin_time"_s, code, *m_button, true));
        return;
    }
    if (code.size() != kPinPageLength)
        return;
    if (checkSameWithDuressCode(code)) {
        ui::Toast::instance().show(Localization::current().escortlineConfirmPINErrorMessage());
        return;
    }
    spawn(pushPinPage(ref(), u"/safety/escortline_set_pin_code"_s, code, *m_button, false));
}

void EscortlineSetPinCodePageState::cancel()
{
    if (m_container)
        spawn(goHome(ref()));
}

EscortlineCheckInTimePageState::EscortlineCheckInTimePageState(QObject* parent)
    : EscortlineCheckInTimePageState(qmlProviderContainer(), parent)
{
}

EscortlineCheckInTimePageState::EscortlineCheckInTimePageState(ProviderContainer* container, QObject* parent)
    : EscortlineButtonPageState(container, parent)
{
    // The listener captures this, so its subscription is kept in a member and must not outlive the
    // page.
    if (m_container)
        m_subscriptions.push_back(
            m_container->listen(createEscortlineNotifierProvider, [this](const auto&, const auto&) { emit loadingChanged(); }));
}

EscortlineCheckInTimePageState::~EscortlineCheckInTimePageState() = default;

void EscortlineCheckInTimePageState::setPin(const QVariant& pin)
{
    m_pinValue = pin;
    m_pin = revealed(pin);
    emit pinChanged();
}

int EscortlineCheckInTimePageState::initialInterval() const
{
    if (!m_button || !m_button->frequency || !m_button->frequency->duration)
        return 1;
    return int(*m_button->frequency->duration);
}

QString EscortlineCheckInTimePageState::unit() const
{
    if (!m_button || !m_button->frequency || !m_button->frequency->timeUnit)
        return u"MINUTES"_s;
    return *m_button->frequency->timeUnit;
}

bool EscortlineCheckInTimePageState::loading() const
{
    return m_container && m_container->notifier(createEscortlineNotifierProvider)->isLoading();
}

// Drops just the last character when the text does not parse, which suits input checked after each
// keystroke: "12a" becomes "12", while a pasted "1ab" becomes "1a" and needs a second pass. Empty
// text is kept so the field can be cleared.
QString EscortlineCheckInTimePageState::cleanedInterval(const QString& text)
{
    if (text.isEmpty() || parsedInterval(text))
        return text;
    return text.left(text.size() - 1);
}

bool EscortlineCheckInTimePageState::isIntervalValid(const QString& text)
{
    const std::optional<qint64> value = parsedInterval(text);
    return value && *value >= 1 && *value <= 60;
}

QColor EscortlineCheckInTimePageState::findThemeErrorColor(bool dark)
{
    return dark ? QColor::fromRgba(0xFFF2B8B5) : QColor::fromRgba(0xFFB3261E);
}

void EscortlineCheckInTimePageState::clickStartBtn(const QString& intervalText)
{
    if (!m_container || !m_button)
        return;
    // Unreadable text and a typed 0 both become 0 here and end in the same toast.
    const qint64 interval = parsedInterval(intervalText).value_or(0);
    if (interval == 0) {
        ui::Toast::instance().show(Localization::current().checkInTimeTip());
        return;
    }
    const QString timeUnit = unit();
    // The creation request gets the number and unit as entered, while the running page gets
    // seconds: 5 with MINUTES becomes 300. With another unit the number is used as seconds
    // unchanged, so 30 stays 30.
    const qint64 seconds = timeUnit == u"MINUTES"_s ? interval * 60 : interval;
    const Ref pageRef = ref();
    const QString pin = m_pin;
    const rest::QLCustomButton button = *m_button;
    // Captures copies and not the page, since the answer may arrive after the user has left it. An
    // answer without an id opens nothing.
    CreateEscortlineNotifier::Callback opened = [pageRef, pin, seconds, button](data::safety::SafetyResponseModel answer) {
        if (answer.id)
            spawn(openRunningJourney(pageRef, pin, seconds, button, *answer.id));
    };
    spawn(createJourney(pageRef, button, interval, timeUnit, std::move(opened)));
}

void EscortlineCheckInTimePageState::clickCancelBtn()
{
    if (m_container)
        spawn(goHome(ref()));
}

EscortlineActivePageState::EscortlineActivePageState(QObject* parent) : EscortlineActivePageState(qmlProviderContainer(), parent)
{
}

EscortlineActivePageState::EscortlineActivePageState(ProviderContainer* container, QObject* parent)
    : EscortlineButtonPageState(container, parent)
{
    if (!m_container)
        return;
    m_subscriptions.push_back(
        m_container->listen(escortlineActiveProvider, [this](const auto&, const auto&) { emit changed(); }));
    m_subscriptions.push_back(
        m_container->listen(stopEscortlineNotifierProvider, [this](const auto&, const auto&) { emit changed(); }));
    m_subscriptions.push_back(
        m_container->listen(journeyCheckInUnansweredProvider, [this](const auto&, const auto&) { emit changed(); }));
    // The tip and progress depend on the page's own values as well as on the providers, so these
    // signals are forwarded to the one that announces provider changes.
    connect(this, &EscortlineActivePageState::journeyChanged, this, &EscortlineActivePageState::changed);
    connect(this, &EscortlineActivePageState::exitModeChanged, this, &EscortlineActivePageState::changed);
}

EscortlineActivePageState::~EscortlineActivePageState() = default;

void EscortlineActivePageState::setPin(const QVariant& pin)
{
    m_pinValue = pin;
    m_pin = revealed(pin);
    emit journeyChanged();
}

void EscortlineActivePageState::setInterval(qint64 interval)
{
    m_interval = interval;
    emit journeyChanged();
}

QVariant EscortlineActivePageState::escortlineId() const
{
    return m_escortlineId ? QVariant::fromValue(*m_escortlineId) : QVariant();
}

// The conversion flag decides, not the number, so 0 remains a usable id while a null value or text
// such as "abc" clears it.
void EscortlineActivePageState::setEscortlineId(const QVariant& id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    m_escortlineId = id.isValid() && !id.isNull() && ok ? std::optional(value) : std::nullopt;
    emit journeyChanged();
}

int EscortlineActivePageState::remaining() const
{
    return m_container ? m_container->notifier(escortlineActiveProvider)->state() : EscortlineActiveNotifier::kIdle;
}

QString EscortlineActivePageState::timeText() const
{
    return toTimeString(remaining());
}

// With an interval of 300 and 240 seconds left this gives 60 / 300 = 0.2. The cap matters for the
// idle count of -2, where 302 would otherwise push the result above 1.
double EscortlineActivePageState::progress() const
{
    if (m_interval <= 0)
        return 0;
    return double(std::min<qint64>(m_interval - remaining(), m_interval)) / double(m_interval);
}

// An interval of 45 seconds or less never warns, as it would do so from its first second. One of
// 60 starts warning with 45 left.
bool EscortlineActivePageState::warning() const
{
    return m_interval > kWarningSeconds && remaining() <= kWarningSeconds;
}

QString EscortlineActivePageState::tip() const
{
    const L10n& texts = Localization::current();
    if (m_exitMode)
        return texts.escortlineExitTips();
    return warning() ? texts.escortlineTimeoutTips() : texts.escortlineActiveEnterTips();
}

bool EscortlineActivePageState::loading() const
{
    return m_container && m_container->notifier(stopEscortlineNotifierProvider)->isLoading();
}

// The running check hides the notice once the journey has ended, even if the flag is still set.
bool EscortlineActivePageState::checkInUnanswered() const
{
    return m_container && m_container->read(journeyCheckInUnansweredProvider)
           && m_container->notifier(escortlineActiveProvider)->isRunning();
}

// Call after the button, PIN, interval and id have been set, because the timer is started from
// them. The duress code is read once here, and validate and submit use that copy.
void EscortlineActivePageState::opened()
{
    if (!m_container || !m_button || !m_escortlineId)
        return;
    const Ref pageRef = ref();
    const auto journey = m_container->notifier(escortlineActiveProvider);
    // A journey already running is left alone: startTimer without a start time would begin a fresh
    // interval and give back the used PIN attempts.
    if (!journey->isRunning())
        spawn(journey->startTimer(pageRef, m_pin, m_interval, *m_escortlineId, *m_button));
    m_duressCode = SafetyUtils::getDuressCode(pageRef);
}

// The duress code is accepted as quietly as the PIN, so the message does not reveal which of the
// two was typed.
QString EscortlineActivePageState::validate(const QString& code) const
{
    if (code.size() != kPinPageLength || code == m_pin || (!m_duressCode.isEmpty() && code == m_duressCode))
        return {};
    return Localization::current().confirmCodeErrorTip();
}

// Reports incomplete before applying anything when the page lacks its button or id. Otherwise
// applyJourneyPin judges the code, with the exit mode passed along, and a check-in alone also
// emits entryReset.
int EscortlineActivePageState::submit(const QString& code)
{
    if (!m_container || !m_button || !m_escortlineId)
        return int(PinEntryOutcome::incomplete);
    const JourneyPageValues journey {m_pin, m_interval, *m_escortlineId, *m_button};
    const PinEntryOutcome outcome = applyJourneyPin(ref(), journey, m_duressCode, code, m_exitMode);
    if (outcome == PinEntryOutcome::checkIn)
        emit entryReset();
    return int(outcome);
}

// Ends nothing by itself: it switches the tip and the mode that submit passes on with the next
// code.
void EscortlineActivePageState::clickExit()
{
    m_exitMode = true;
    emit exitModeChanged();
}

void EscortlineActivePageState::clickCancelExit()
{
    m_exitMode = false;
    emit exitModeChanged();
}

// Needs neither button nor id, so the SOS can still be raised when the page was opened without
// them. The false makes it a non-silent one.
void EscortlineActivePageState::startSOS()
{
    if (m_container)
        m_container->notifier(escortlineActiveProvider)->raiseJourneySOS(ref(), false);
}

} // namespace ql::safety
