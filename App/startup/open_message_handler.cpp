#include "ui/mobile/alert/open_message_handler.h"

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
} // namespace

QCoro::Task<void> OpenMessageHandler::open(QString messageId, OpenOptions options)
{
    const Ref ref = m_ref;
    Log::d(u"OpenMessageHandler"_s, u"open: "_s + messageId);
    co_await ref.read(router::appRouterProvider)->go(kHome);
    selectInInbox(messageId, options);
    co_await ref.notifier(messageListProvider)->refreshMessages();
}

void OpenMessageHandler::selectInInbox(const QString& messageId, const OpenOptions& options)
{
    const auto tab = m_ref.notifier(home::homeTabProvider);
    const auto selection = m_ref.notifier(messageIdProvider);
    const auto back = m_ref.notifier(alertReturnProvider);
    const std::optional<MessageId> before = selection->state();
    const std::optional<AlertReturn> earlier = back->state();
    // Opening the alert already shown keeps the way back it had.
    if (!before || before->messageId != messageId || tab->state() != 1)
        back->setState(AlertReturn {messageId, tab->state(), before});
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
    back->setState(std::nullopt);
    ref.notifier(home::homeTabProvider)->setState(way->tab);
    ref.notifier(messageIdProvider)->setState(way->selection);
    return true;
}

const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider(
    "openMessageProvider", [](Ref& ref) { return std::make_shared<OpenMessageHandler>(ref); });

} // namespace ql::alerts
