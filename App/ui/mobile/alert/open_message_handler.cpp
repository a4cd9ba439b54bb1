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
    ref.notifier(home::homeTabProvider)->setState(1);
    ref.notifier(messageIdProvider)
        ->setState(MessageId {messageId, options.incidentId, false, options.highPriority});
    co_await ref.notifier(messageListProvider)->refreshMessages();
}

const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider(
    "openMessageProvider", [](Ref& ref) { return std::make_shared<OpenMessageHandler>(ref); });

} // namespace ql::alerts
