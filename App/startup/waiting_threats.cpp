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

using namespace Qt::StringLiterals;

namespace ql::app {
namespace {

const QString kHome = u"/home"_s;

/// The alert the opener showed in the inbox is what the member sees: selected (its page or its incident's),
/// on the communications tab of home, with no page above.
bool openedAlertInFront(const Ref& ref, const QString& messageId)
{
    const std::optional<navigation::MessageId> selected = ref.read(navigation::messageIdProvider);
    return selected && selected->messageId == messageId && ref.read(navigation::homeTabProvider) == 1
           && ref.read(router::appRouterProvider)->location() == kHome;
}

/// A waiting threat still to be shown: active, not expired and, unless its window was shown already (which
/// marked it read), unread.
bool stillToShow(data::MessageDetailEntity alert, const navigation::WaitingThreat& threat, const Clock& clock)
{
    if (threat.shown && alert.state)
        alert.state->read = false;
    return alert.ittl.value_or(false) && alert.shouldOpenMessageAutomatically(clock);
}

/// The first waiting threat still to be shown opens; the others wait on.
QCoro::Task<void> openNextThreat(Ref ref)
{
    while (const std::optional<navigation::WaitingThreat> next = navigation::takeWaitingThreat(ref)) {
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

} // namespace

WaitingThreatsInTurn::WaitingThreatsInTurn(Ref ref) : m_ref(std::move(ref))
{
    const auto lookAgain = [this](const auto&, const auto&) { this->lookAgain(); };
    m_ref.listen(navigation::waitingThreatsProvider, lookAgain);
    m_ref.listen(navigation::pageChangesUnderWayProvider, lookAgain);
    m_ref.listen(navigation::openedInInboxProvider, lookAgain);
    m_ref.listen(navigation::messageIdProvider, lookAgain);
    m_ref.listen(navigation::homeTabProvider, lookAgain);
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
    if (m_ref.read(navigation::waitingThreatsProvider).isEmpty() || opened->state() || router::emergencyWindowInFront(m_ref))
        return;
    m_opening = true;
    // The task fails nowhere (it logs), so the turn always ends.
    spawn(this, openNextThreat(m_ref), [this] {
        m_opening = false;
        lookAgain();
    });
}

} // namespace ql::app
