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
    auto above = pagesAboveHome();
    co_await ref.read(router::appRouterProvider)->go(kHome);
    selectInInbox(messageId, options, std::move(above));
    co_await ref.notifier(messageListProvider)->refreshMessages();
}

QList<std::pair<QString, QVariant>> OpenMessageHandler::pagesAboveHome() const
{
    QList<std::pair<QString, QVariant>> pages;
    const std::vector<router::StackEntry>& stack = m_ref.read(router::appRouterProvider)->stack();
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
    navigation::selectInInbox(m_ref, messageId, options.incidentId, options.highPriority, std::move(pagesAbove));
}

const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider("openMessageProvider", [](Ref& ref) {
    return std::make_shared<OpenMessageHandler>(ref);
});

} // namespace ql::alerts
