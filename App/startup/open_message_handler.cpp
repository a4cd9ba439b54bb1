#include "startup/open_message_handler.h"

#include "startup/waiting_threats.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/safety/safety_navigation.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include <utility>

using namespace Qt::StringLiterals;

namespace ql::app {

namespace {

const QString kOpenerHome = u"/home"_s;
const QString kSosPage = u"/safety/sos"_s;

/// The SOS page stands in the stack showing a failure the member has not acted on yet.
bool failedSosPageInStack(const Ref& ref)
{
    for (const router::StackEntry& entry : ref.read(router::appRouterProvider)->stack()) {
        if (entry.state.location == kSosPage)
            return safety::sosFailureToTell(ref);
    }
    return false;
}

/// The pages above "/home" now, bottom first (none when home is not at the bottom): taken before an
/// opening goes home, for the way back.
QList<std::pair<QString, QVariant>> pagesAboveHome(const Ref& ref)
{
    QList<std::pair<QString, QVariant>> pages;
    const std::vector<router::StackEntry>& stack = ref.read(router::appRouterProvider)->stack();
    if (stack.empty() || stack.front().state.location != kOpenerHome)
        return pages;
    for (size_t i = 1; i < stack.size(); ++i) {
        // The emergency window is not a page to come back to: it has its own opening.
        if (stack[i].state.location.startsWith(u"/emergency"_s))
            break;
        if (stack[i].state.location == kSosPage) {
            // A failure comes back in its own turn, also when the member leaves the alert another way.
            if (safety::sosFailureToTell(ref))
                break;
            // Shown again, it shows the SOS as it stands: it never starts another.
            QVariantMap extra = stack[i].state.extra.toMap();
            extra.insert(u"showOnly"_s, true);
            pages.append({kSosPage, extra});
            continue;
        }
        pages.append({stack[i].state.location, stack[i].state.extra});
    }
    return pages;
}

/// The alert of the emergency window on top; none when none is shown.
std::optional<QString> emergencyAlertShown(const Ref& ref)
{
    const std::vector<router::StackEntry>& stack = ref.read(router::appRouterProvider)->stack();
    if (stack.empty() || !stack.back().state.location.startsWith(u"/emergency"_s))
        return std::nullopt;
    return stack.back().page.properties.value(u"messageId"_s).toString();
}

qint64 createdAtInInbox(const Ref& ref, const QString& messageId)
{
    for (const auto& message : ref.read(alerts::messageListProvider).messages()) {
        if (message && message->id == messageId)
            return message->createdAt.value_or(0);
    }
    return 0;
}

/// Every opening replaces the page shown: what stood open over it for an alert closes. What the member
/// had to know and had not left comes back in its turn: a threat whose emergency window the opening
/// replaces, the alert the opener showed in the inbox that a threat's window replaces, and the page of
/// a failed SOS.
void leaveThePageShown(const Ref& ref, const QString& messageId, bool imminentThreat)
{
    ref.notifier(navigation::alertOpeningsProvider)->update([](quint64 openings) { return openings + 1; });
    const std::optional<QString> shown = emergencyAlertShown(ref);
    if (shown && !shown->isEmpty() && *shown != messageId)
        navigation::addWaitingThreat(ref, {*shown, createdAtInInbox(ref, *shown), true});
    if (imminentThreat) {
        navigation::removeWaitingThreat(ref, messageId);
        const std::optional<QString> opened = ref.read(navigation::openedInInboxProvider);
        if (opened && *opened != messageId && openedAlertInFront(ref, *opened))
            ref.notifier(navigation::replacedAlertProvider)->setState(*opened);
    }
    if (failedSosPageInStack(ref))
        ref.notifier(navigation::sosFailureWaitingProvider)->setState(true);
}

} // namespace

QCoro::Task<void> bringWindowForward(Ref ref)
{
    co_await ref.read(desktop::desktopManagerProvider)->bringToFront();
}

QCoro::Task<void> showHome(Ref ref)
{
    if (router::emergencyWindowInFront(ref))
        co_await ref.read(desktop::desktopManagerProvider)->resetWindowSize();
    co_await bringWindowForward(ref);
    co_await ref.read(router::appRouterProvider)->go(kOpenerHome);
}

DesktopOpenMessageHandler::DesktopOpenMessageHandler(Ref ref)
    : m_ref(std::move(ref)), m_waitingThreats(std::make_unique<WaitingThreatsInTurn>(m_ref))
{
}

DesktopOpenMessageHandler::~DesktopOpenMessageHandler() = default;

QCoro::Task<void> DesktopOpenMessageHandler::open(QString messageId, OpenOptions options)
{
    const Ref ref = m_ref;
    Log::d(u"OpenMessageHandler"_s, u"open: "_s + messageId);
    const navigation::PageChangeUnderWay underWay(ref);
    leaveThePageShown(ref, messageId, options.imminentThreat);
    // The emergency window is in front now, or this alert in the inbox.
    ref.notifier(navigation::openedInInboxProvider)->setState(std::nullopt);
    if (options.imminentThreat) {
        const auto router = ref.read(router::appRouterProvider);
        const auto window = ref.read(desktop::desktopManagerProvider);
        if (router::emergencyWindowInFront(ref))
            co_await window->resetWindowSize();
        if (router->location() != kOpenerHome)
            co_await router->go(kOpenerHome);
        co_await router->push(u"/emergency/"_s + messageId);
        co_await window->setWindowFullScreen();
        co_return;
    }
    auto above = pagesAboveHome(ref);
    co_await showHome(ref);
    navigation::selectInInbox(ref, messageId, options.incidentId, options.highPriority, std::move(above));
    ref.notifier(navigation::openedInInboxProvider)->setState(messageId);
    // The caller does not wait for the inbox. Not the member's load: the list stays uncovered, so a card they
    // click meanwhile opens.
    spawn(ref.notifier(alerts::messageListProvider)->loadMessagesByOperation(alerts::MessageList::kFindByDefault, false));
}

const Provider<std::shared_ptr<OpenMessageHandler>>
    openMessageProvider("openMessageProvider", [](Ref& ref) -> std::shared_ptr<OpenMessageHandler> {
        return std::make_shared<DesktopOpenMessageHandler>(ref);
    });

} // namespace ql::app
