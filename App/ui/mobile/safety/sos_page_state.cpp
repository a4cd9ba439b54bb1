/*
 * Derives what the SOS page shows from the shared SOS, panic, count and session providers, and
 * turns the page's presses into operations on them. The object keeps only the page's own inputs
 * and whether it was opened; the getters compute the rest on each read, so a provider change needs
 * no more than a `changed` signal. The page sets its properties first and then calls `opened`,
 * which starts the pre-SOS count, raises the SOS or only watches. Raising and cancelling run as
 * spawned coroutines that hold a `Ref` and copies of their arguments, not the page object.
 */
#include "ui/mobile/safety/sos_page_state.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_switches.h"
#include "domain/entities/safety_switches.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_analytics/analytics_string_extensions.h"
#include "ql_ui_toolkit/html_page.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/safety_actions.h"
#include "ui/mobile/safety/safety_utils.h"
#include "ui/mobile/safety/sos_active.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

QCoro::Task<void> raiseSos(Ref ref, std::optional<qint64> escortlineId, std::optional<rest::QLCustomButton> button,
                           SosOrigin origin)
{
    // C++ does not allow `co_await` inside a catch handler, so the exception is kept here and
    // handled after the block.
    std::exception_ptr failure;
    try {
        co_await AnalyticsStringExtensions::logEvent(u"CreatePanic"_s);
        const auto sos = ref.notifier(sosActiveProvider);
        // Must come before the start: a count left running could reach 10 and raise the SOS
        // itself. It also clears the ready flag, which would otherwise keep `raised` and `failed`
        // false.
        sos->stopSOSTimeRemaining();
        // Not awaited, so this coroutine ends without waiting for the SOS.
        spawn(sos->startSOS(escortlineId, std::move(button), origin));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await ref.read(exceptionHandlerProvider)->handle(failure);
}

QCoro::Task<void> cancelSos(Ref ref)
{
    co_await AnalyticsStringExtensions::logEvent(u"CancelSOS"_s);
    // The pending SOS is cleared before the navigation, so the count is no longer running while
    // the route changes.
    ref.notifier(sosActiveProvider)->cancelSOS();
    co_await ref.read(router::appRouterProvider)->go(u"/home"_s);
}

} // namespace

SosPageState::SosPageState(QObject* parent) : SosPageState(qmlProviderContainer(), parent) {}

SosPageState::SosPageState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container)
{
    listen();
}

SosPageState::~SosPageState() = default;

void SosPageState::listen()
{
    // Without a container nothing is subscribed and the getters fall back to idle values: count 0,
    // remaining "10", SOS count -2.
    if (!m_container)
        return;
    m_subscriptions.push_back(m_container->listen(sosActiveProvider, [this](const std::optional<int>& previous, const int& next) {
        emit sosCountChanged(previous.value_or(SosActive::kIdle), next);
        emit changed();
    }));
    m_subscriptions.push_back(m_container->listen(sosTimerProvider, [this](const auto&, const auto&) { emit changed(); }));
    m_subscriptions.push_back(
        m_container->listen(createPanicNotifierProvider, [this](const auto&, const auto&) { emit changed(); }));
    m_subscriptions.push_back(
        m_container->listen(location::autoCheckinEnabledProvider, [this](const auto&, const auto&) { emit changed(); }));
    // The emergency number follows the organisation settings and the emergency country, which may come
    // after the page (a fresh sign-in's settings, the country the home page selects on its own).
    m_subscriptions.push_back(
        m_container->listen(session::sessionManagerChangeNotifierProvider, [this](const auto&, const auto&) { emit changed(); }));
}

void SosPageState::setButton(const QVariant& button)
{
    m_buttonValue = button;
    // A value of another type leaves no button for the SOS, while `button` still gives back what
    // was set.
    m_button = button.canConvert<rest::QLCustomButton>() ? std::optional(button.value<rest::QLCustomButton>()) : std::nullopt;
    emit buttonChanged();
    emit changed();
}

QVariant SosPageState::escortlineId() const
{
    return m_escortlineId ? QVariant::fromValue(*m_escortlineId) : QVariant();
}

void SosPageState::setEscortlineId(const QVariant& id)
{
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // Null, invalid or non-numeric values mean no journey; 0 converts and counts as a journey id.
    m_escortlineId = id.isValid() && !id.isNull() && ok ? std::optional(value) : std::nullopt;
    emit buttonChanged();
    emit changed();
}

void SosPageState::setShowOnly(bool showOnly)
{
    m_showOnly = showOnly;
    emit buttonChanged();
    emit changed();
}

void SosPageState::setUnattended(bool unattended)
{
    // Only `opened` uses this flag, so it has to be set before that call; no getter notified by
    // `changed` depends on it.
    m_unattended = unattended;
    emit buttonChanged();
}

int SosPageState::count() const
{
    return m_container ? std::min(m_container->read(sosTimerProvider), SosActive::kPreSosSeconds) : 0;
}

QString SosPageState::remaining() const
{
    // A count of 3 gives 10 - 3 = 7, shown as "07"; the cap in `count` keeps this from going below
    // "00".
    return QString::number(SosActive::kPreSosSeconds - count()).rightJustified(2, u'0');
}

double SosPageState::progress() const
{
    // The cast avoids integer division: a count of 3 gives 0.3 instead of 0.
    return count() / double(SosActive::kPreSosSeconds);
}

bool SosPageState::raised() const
{
    if (!m_container)
        return false;
    const auto sos = m_container->notifier(sosActiveProvider);
    // An accepted SOS that ended while its page stayed still shows as raised.
    const bool ended = m_opened && !sos->running() && sos->acceptedLast();
    // A journey id is enough before the SOS runs, so such a page reads as sending from the start.
    // `ended` needs `m_opened` because the accepted flag outlives its SOS and would otherwise show
    // an earlier one on a new page.
    return (sos->running() || m_escortlineId || m_showOnly || ended) && !sos->ready() && !failed();
}

bool SosPageState::activated() const
{
    if (!raised())
        return false;
    const auto sos = m_container->notifier(sosActiveProvider);
    // An SOS that ended while its page stayed (unseen, or not seen long enough) still reads as raised.
    return sos->accepted() || (m_opened && !sos->running() && sos->acceptedLast());
}

bool SosPageState::sending() const
{
    // Splits `raised` in two: while it holds, exactly one of `sending` and `activated` is true.
    return raised() && !activated();
}

bool SosPageState::failed() const
{
    // Before `opened`, a failure still held by the providers belongs to an earlier SOS and is not
    // shown.
    if (!m_container || !m_opened)
        return false;
    const auto sos = m_container->notifier(sosActiveProvider);
    // A running pre-SOS count hides the error that the last panic request may still hold.
    if (sos->ready())
        return false;
    // The panic's failure shows at once, while the SOS still reports the position before it ends.
    const CreatePanicState& panic = m_container->notifier(createPanicNotifierProvider)->state();
    return (sos->failed() && !sos->running()) || (panic && panic->hasError());
}

bool SosPageState::unconfirmed() const
{
    if (!failed())
        return false;
    const auto sos = m_container->notifier(sosActiveProvider);
    const auto panics = m_container->notifier(createPanicNotifierProvider);
    const CreatePanicState& panic = panics->state();
    // The flag comes from whichever source reported the failure: the SOS once it has ended, the
    // panic request until then.
    return (sos->failed() && !sos->running()) ? sos->unconfirmed() : (panic && panic->hasError() && panics->unconfirmed());
}

std::optional<rest::QLCustomButton> SosPageState::emergencyCallButton() const
{
    if (!m_container)
        return std::nullopt;
    const auto session = m_container->read(session::sessionManagerChangeNotifierProvider);
    const auto* account = firstAccountSafetySettings(session->getOrgSettings());
    if (!account)
        return std::nullopt;
    for (const rest::QLCustomButton& button : account->customButtons) {
        // Both type and action must match, and the first such button wins.
        if (button.type == u"PhoneCall"_s && hasAction(button, u"dialPhoneNumber"_s))
            return button;
    }
    return std::nullopt;
}

QString SosPageState::emergencyNumber() const
{
    const std::optional<rest::QLCustomButton> button = emergencyCallButton();
    if (!button)
        return {};
    const auto session = m_container->read(session::sessionManagerChangeNotifierProvider);
    return emergencyNumberFor(*button, session->getOrgSettings(), session->getEmergencyCountry()).value_or(QString());
}

bool SosPageState::loading() const
{
    return m_container && m_container->notifier(createPanicNotifierProvider)->isLoading();
}

bool SosPageState::autoCheckIn() const
{
    return m_container && m_container->read(location::autoCheckinEnabledProvider);
}

int SosPageState::sosCount() const
{
    return m_container ? m_container->read(sosActiveProvider) : SosActive::kIdle;
}

void SosPageState::opened()
{
    if (m_opened || !m_container)
        return;
    // Set before anything starts, because `raised` and `failed` read it when the first change
    // signals arrive.
    m_opened = true;
    const auto sos = m_container->notifier(sosActiveProvider);
    if (sos->running() || m_showOnly) {
        emit changed();
        return;
    }
    // Only a journey's SOS can be unattended; without a journey the member gets the ten-second
    // count, which can still be cancelled.
    if (m_escortlineId)
        raise(m_unattended ? SosOrigin::unattended : SosOrigin::byHand);
    else
        sos->startSOSTimeRemaining(m_escortlineId, m_button);
    emit changed();
}

void SosPageState::createPanic()
{
    raise(SosOrigin::byHand);
}

void SosPageState::raise(SosOrigin origin)
{
    if (!m_container)
        return;
    spawn(raiseSos(m_container->read(screenRefProvider), m_escortlineId, m_button, origin));
}

void SosPageState::cancel()
{
    if (!m_container)
        return;
    spawn(cancelSos(m_container->read(screenRefProvider)));
}

void SosPageState::retry()
{
    if (!failed())
        return;
    // A retry counts as the member's own press, even where the page's first SOS was unattended.
    createPanic();
}

void SosPageState::callEmergency()
{
    // Looked up again at the press, since the settings may have changed; finding a button also
    // proves that the container exists.
    const std::optional<rest::QLCustomButton> button = emergencyCallButton();
    if (!button)
        return;
    const Ref ref = m_container->read(screenRefProvider);
    const auto session = m_container->read(session::sessionManagerChangeNotifierProvider);
    spawn(handlePhoneCall(ref, *button, session->getOrgSettings(), session));
}

QString SafetyContent::wrapInHtml(const QString& fragment) const
{
    return ui::wrapInHtml(fragment);
}

} // namespace ql::safety
