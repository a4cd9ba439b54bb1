#include "startup/open_message_handler.h"

#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/mobile/alert/message_list.h"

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
    navigation::selectInInbox(m_ref, messageId, options.incidentId, options.highPriority);
}

const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider(
    "openMessageProvider", [](Ref& ref) { return std::make_shared<OpenMessageHandler>(ref); });

} // namespace ql::alerts
