#include "startup/waiting_threats.h"

#include "core/services/service_hooks.h"
#include "domain/repositories/message_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/safety_navigation.h"

using namespace Qt::StringLiterals;

namespace ql::app {
namespace {

const QString kHome = u"/home"_s;

/// A waiting threat still to be shown: active, not expired and, unless its window was shown already (which
/// marked it read), unread.
bool stillToShow(data::MessageDetailEntity alert, const navigation::WaitingThreat& threat, const Clock& clock)
{
    if (threat.shown && alert.state)
        alert.state->read = false;
    return alert.ittl.value_or(false) && alert.shouldOpenMessageAutomatically(clock);
}

/// The first waiting threat to open now: the first, or over an alert the opener showed in the inbox the
/// first whose window was not shown yet (one that was shown waits until that alert is left).
std::optional<navigation::WaitingThreat> firstToOpen(const Ref& ref, bool overOpenedAlert)
{
    for (const navigation::WaitingThreat& threat : ref.read(navigation::waitingThreatsProvider)) {
        if (!overOpenedAlert || !threat.shown)
            return threat;
    }
    return std::nullopt;
}

/// The first waiting threat still to be shown opens; the others wait on.
QCoro::Task<void> openNextThreat(Ref ref, bool overOpenedAlert)
{
    while (const std::optional<navigation::WaitingThreat> next = firstToOpen(ref, overOpenedAlert)) {
        navigation::removeWaitingThreat(ref, next->messageId);
        data::MessageDetailEntityPtr alert;
        try {
            alert = co_await ref.read(data::messagesRepositoryProvider)->getMessageDetail(next->messageId);
        } catch (...) {
            Log::w(u"OpenMessageHandler"_s, u"A waiting threat could not be read"_s, std::current_exception());
            continue;
        }
        if (!ref.mounted())
            co_return;
        if (!alert || !stillToShow(*alert, *next, *ref.read(clockProvider)))
            continue;
        services::AlertOpening opening;
        opening.imminentThreat = true;
        opening.highPriority = alert->priority.value_or(false);
        try {
            co_await ref.read(services::openAlertProvider)(ref, next->messageId, opening);
        } catch (...) {
            Log::e(u"OpenMessageHandler"_s, u"A waiting threat could not be opened"_s, std::current_exception());
        }
        co_return;
    }
}

/// The alert a threat's window replaced, in the inbox again (as an alert opened by itself, without its
/// tone a second time).
QCoro::Task<void> showReplacedAlert(Ref ref, QString messageId)
{
    try {
        co_await ref.read(services::openAlertProvider)(ref, messageId, services::AlertOpening {});
    } catch (...) {
        Log::e(u"OpenMessageHandler"_s, u"A replaced alert could not be shown again"_s, std::current_exception());
    }
}

/// The failed SOS's page again, while its failure is still to be told.
QCoro::Task<void> showFailedSos(Ref ref)
{
    if (!safety::sosFailureToTell(ref))
        co_return;
    try {
        co_await safety::showSosState(ref);
    } catch (...) {
        Log::e(u"OpenMessageHandler"_s, u"The failed SOS could not be shown again"_s, std::current_exception());
    }
}

} // namespace

bool openedAlertInFront(const Ref& ref, const QString& messageId)
{
    const std::optional<navigation::MessageId> selected = ref.read(navigation::messageIdProvider);
    return selected && selected->messageId == messageId && ref.read(navigation::homeTabProvider) == 1
           && ref.read(router::appRouterProvider)->location() == kHome;
}

WaitingThreatsInTurn::WaitingThreatsInTurn(Ref ref) : m_ref(std::move(ref))
{
    const auto lookAgain = [this](const auto&, const auto&) { this->lookAgain(); };
    m_ref.listen(navigation::waitingThreatsProvider, lookAgain);
    m_ref.listen(navigation::pageChangesUnderWayProvider, lookAgain);
    m_ref.listen(navigation::openedInInboxProvider, lookAgain);
    m_ref.listen(navigation::messageIdProvider, lookAgain);
    m_ref.listen(navigation::homeTabProvider, lookAgain);
    m_ref.listen(navigation::replacedAlertProvider, lookAgain);
    m_ref.listen(navigation::sosFailureWaitingProvider, lookAgain);
    connect(m_ref.read(router::appRouterProvider).get(), &router::AppRouter::stackChanged, this,
            &WaitingThreatsInTurn::lookAgain);
}

WaitingThreatsInTurn::~WaitingThreatsInTurn() = default;

void WaitingThreatsInTurn::lookAgain()
{
    if (m_lookDue)
        return;
    m_lookDue = true;
    QMetaObject::invokeMethod(this, &WaitingThreatsInTurn::look, Qt::QueuedConnection);
}

void WaitingThreatsInTurn::look()
{
    m_lookDue = false;
    if (m_opening || !m_ref.mounted() || m_ref.read(navigation::pageChangesUnderWayProvider) > 0)
        return;
    const auto opened = m_ref.notifier(navigation::openedInInboxProvider);
    if (opened->state() && !openedAlertInFront(m_ref, *opened->state()))
        opened->setState(std::nullopt); // the member left it
    if (router::emergencyWindowInFront(m_ref))
        return;
    const auto replaced = m_ref.notifier(navigation::replacedAlertProvider);
    if (replaced->state() && openedAlertInFront(m_ref, *replaced->state()))
        replaced->setState(std::nullopt); // the member is on it again
    // A threat never shown is told at once, whatever alert the opener showed in the inbox.
    const bool overOpenedAlert = opened->state().has_value();
    if (firstToOpen(m_ref, overOpenedAlert)) {
        takeTurn(openNextThreat(m_ref, overOpenedAlert));
        return;
    }
    if (opened->state())
        return;
    if (const std::optional<QString> alert = replaced->state()) {
        replaced->setState(std::nullopt);
        takeTurn(showReplacedAlert(m_ref, *alert));
        return;
    }
    const auto sosFailure = m_ref.notifier(navigation::sosFailureWaitingProvider);
    if (sosFailure->state()) {
        sosFailure->setState(false);
        takeTurn(showFailedSos(m_ref));
    }
}

void WaitingThreatsInTurn::takeTurn(QCoro::Task<void> step)
{
    m_opening = true;
    // The steps fail nowhere (they log), so the turn always ends.
    spawn(this, std::move(step), [this] {
        m_opening = false;
        lookAgain();
    });
}

} // namespace ql::app
