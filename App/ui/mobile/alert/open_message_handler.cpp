/*
 * Shows an alert in the inbox on the home page and lets Back undo the jump. open() notes the pages
 * above home, goes home, selects the alert and then refreshes the list. The way back (earlier tab,
 * selection and pages) sits in alertReturnProvider, tagged with the id of the opened alert.
 * returnFromOpenedAlert() uses it once, only for that id, and pushes the pages again.
 */
#include "ui/mobile/alert/open_message_handler.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/inbox_state.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_state.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

namespace {
const QString kHome = u"/home"_s;

QCoro::Task<void> pushAgain(Ref ref, QList<std::pair<QString, QVariant>> pages)
{
    const auto router = ref.read(router::appRouterProvider);
    for (const auto& [location, extra] : pages)
        co_await router->push(location, extra);
}
} // namespace

QCoro::Task<void> OpenMessageHandler::open(QString messageId, OpenOptions options)
{
    const Ref ref = m_ref;
    Log::d(u"OpenMessageHandler"_s, u"open: "_s + messageId);
    // Gathered before go(kHome), which navigates away from these pages.
    auto above = pagesAboveHome();
    co_await ref.read(router::appRouterProvider)->go(kHome);
    selectInInbox(messageId, options, std::move(above));
    co_await ref.notifier(messageListProvider)->refreshMessages();
}

QList<std::pair<QString, QVariant>> OpenMessageHandler::pagesAboveHome() const
{
    QList<std::pair<QString, QVariant>> pages;
    const std::vector<router::StackEntry>& stack = m_ref.read(router::appRouterProvider)->stack();
    // With another page at the bottom there is no home to come back above, so nothing is kept. A
    // stack of /home, /a, /emergency, /b gives just /a.
    if (stack.empty() || stack.front().state.location != kHome)
        return pages;
    for (size_t i = 1; i < stack.size(); ++i) {
        // The emergency window is not a page to come back to: it has its own opening.
        if (stack[i].state.location.startsWith(u"/emergency"_s))
            break;
        pages.append({stack[i].state.location, stack[i].state.extra});
    }
    return pages;
}

void OpenMessageHandler::selectInInbox(const QString& messageId, const OpenOptions& options,
                                       QList<std::pair<QString, QVariant>> pagesAbove)
{
    const auto tab = m_ref.notifier(home::homeTabProvider);
    const auto selection = m_ref.notifier(messageIdProvider);
    const auto back = m_ref.notifier(alertReturnProvider);
    // Tab and selection are read before they are overwritten below. With tab 0 and alert A
    // selected, opening B stores tab 0 and A; opening B again right after leaves that stored way
    // as it is.
    const std::optional<MessageId> before = selection->state();
    const std::optional<AlertReturn> earlier = back->state();
    // Opening the alert already shown keeps the way back it had.
    if (!before || before->messageId != messageId || tab->state() != 1)
        back->setState(AlertReturn {messageId, tab->state(), before, std::move(pagesAbove)});
    else if (earlier && earlier->openedId != messageId)
        back->setState(std::nullopt); // the alert already shown: Back leaves it as before
    tab->setState(1);
    selection->setState(MessageId {messageId, options.incidentId, false, options.highPriority});
}

bool returnFromOpenedAlert(Ref ref, const QString& messageId)
{
    const auto back = ref.notifier(alertReturnProvider);
    const std::optional<AlertReturn> way = back->state();
    if (!way || way->openedId != messageId)
        return false;
    // Cleared so that a second Back for the same alert returns false; way is a copy and keeps its
    // values.
    back->setState(std::nullopt);
    ref.notifier(home::homeTabProvider)->setState(way->tab);
    ref.notifier(messageIdProvider)->setState(way->selection);
    // pushAgain() owns its Ref and list, as it may still be running after this function returns.
    if (!way->pagesAbove.isEmpty())
        spawn(pushAgain(ref, way->pagesAbove));
    return true;
}

const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider(
    "openMessageProvider", [](Ref& ref) { return std::make_shared<OpenMessageHandler>(ref); });

} // namespace ql::alerts
