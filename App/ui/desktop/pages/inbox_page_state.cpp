/*
 * Feeds the inbox page from the provider container: the message list becomes cards in the list
 * model, while the selected message id and the session's rich-text preference become the
 * properties the page shows. A change in a watched provider runs a read method, which takes the
 * current state afresh and emits a signal; a scroll request is passed straight on. The actions
 * write to the providers rather than to this object's members, so their effect comes back through
 * the same subscriptions.
 */
#include "ui/desktop/pages/inbox_page_state.h"

#include "core/http_client/session_providers.h"
#include "core/utils/date_util.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "router/app_router.h"
#include "router/navigation_state.h"
#include "router/router_providers.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/desktop/pages/alert_pages_context.h"
#include "ui/desktop/pages/pending_action.h"
#include "ui/mobile/alert/components/message_details.h"
#include "ui/mobile/alert/message_list.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::pages {

namespace {
// Pushes the pages one after another in list order. Both parameters are taken by value because the
// caller does not wait: the coroutine's frame must own them while a push is suspended.
QCoro::Task<void> pushAgain(Ref ref, QList<std::pair<QString, QVariant>> pages)
{
    const navigation::PageChangeUnderWay underWay(ref);
    const auto router = ref.read(router::appRouterProvider);
    for (const auto& [location, extra] : pages)
        co_await router->push(location, extra);
}
} // namespace

InboxPageState::InboxPageState(QObject* parent)
    : QObject(parent), m_container(AlertPagesContext::container()), m_messages(new InboxListModel(this))
{
    if (!m_container)
        return;
    m_cardCache = m_container->read(inboxCardCacheProvider);
    m_inbox = m_container->listen(alerts::messageListProvider, [this](const auto&, const auto&) { readInbox(); });
    m_selected = m_container->listen(navigation::messageIdProvider, [this](const auto&, const auto&) { readSelection(); });
    m_scroll =
        m_container->listen(navigation::scrollToTopProvider, [this](const auto&, const auto&) { emit scrollToTopRequested(); });
    try {
        m_session = m_container->listen(session::sessionManagerChangeNotifierProvider,
                                        [this](const auto&, const auto&) { readRichText(); });
    } catch (...) {
        // Before the session is loaded the preference reads its default.
    }
    readInbox();
    readSelection();
}

InboxPageState::~InboxPageState() = default;

qreal InboxPageState::listWidth(qreal pageWidth)
{
    if (!isWide(pageWidth))
        return pageWidth;
    // A page 1050 wide gives a list of 350; 750 would give 250 and is raised to 300, 1500 would
    // give 500 and is cut to 400.
    return std::clamp(pageWidth / 3, qreal(300), qreal(400));
}

void InboxPageState::readInbox()
{
    const alerts::MessageListValue inbox = m_container->read(alerts::messageListProvider);
    const QList<data::MessageDetailEntityPtr> alerts = inbox.messages();
    QList<InboxCardPtr> cards;
    cards.reserve(alerts.size());
    QHash<QString, InboxCardCache::BuiltCard>& builtCards = m_cardCache->cards;
    // Numbers this pass. The counter sits in the shared cache, so pages sharing it do not reuse a
    // number, and an entry stamped with `reading` was already met in this pass.
    const quint64 reading = ++m_cardCache->reads;
    if (builtCards.isEmpty())
        builtCards.reserve(alerts.size());
    qsizetype kept = 0;
    for (const auto& alert : alerts) {
        if (!alert)
            continue;
        AlertCardFacts facts = alertCardFacts(*alert);
        // A card is read anew when its alert is new or changed; its texts wait for its row to show.
        const auto held = facts.id.isEmpty() ? builtCards.end() : builtCards.find(facts.id);
        // The cached card is reused only for the first alert of its id in this pass, and only with
        // equal facts. Reuse keeps the pointer, which the comparison with `wanted` relies on. A
        // repeated or empty id gets a new card at each reading, so a list holding one is given to
        // the model every time.
        if (held != builtCards.end() && held->read != reading && *held->card == facts) {
            held->read = reading;
            ++kept;
            cards.append(held->card);
            continue;
        }
        auto card = std::make_shared<const AlertCardFacts>(std::move(facts));
        ++m_cardsBuilt;
        cards.append(card);
        if (held != builtCards.end() && held->read == reading)
            continue; // the same id twice in the list: the first keeps its card
        // A changed alert replaces its entry under the same id; a card without an id is shown but
        // not cached.
        if (!card->id.isEmpty()) {
            builtCards.insert(card->id, InboxCardCache::BuiltCard {card, reading});
            ++kept;
        }
    }
    // With 5 cards cached, a list of 4 of them and 1 new alert leaves 6 entries but `kept` at 5,
    // so the unstamped one is removed. Equal numbers mean every entry was stamped, and the scan is
    // skipped.
    if (kept != builtCards.size())
        builtCards.removeIf([reading](const auto& entry) { return entry.value().read != reading; });
    // A reading that changed no card and no order (the loading state, a poll bringing the same alerts)
    // leaves the model alone; kept cards are shared, so the comparison is of pointers.
    if (cards != m_messages->wanted()) {
        m_messages->setCards(cards);
        ++m_cardListsApplied;
    }
    // Runs even when the model was left alone, so that unchanged alerts still get their relative
    // times moved on.
    m_messages->followClock(DateUtil::nowMSecsSinceEpoch());
    // A poll's background load asks for no overlay.
    m_showLoadingOverlay = inbox.isLoading() && inbox.latest() && inbox.latest()->showLoading;
    m_showEmpty = cards.isEmpty() && !inbox.isLoading() && !inbox.hasError();
    emit inboxChanged();
}

void InboxPageState::readSelection()
{
    const std::optional<navigation::MessageId> selected = m_container->read(navigation::messageIdProvider);
    if (selected) {
        m_selection = Selection {selected->messageId,
                                 selected->incidentId ? data::ValueNumber(*selected->incidentId).toString() : QString(),
                                 selected->showIncident, selected->highPriority.value_or(false)};
    } else {
        m_selection.reset();
    }
    // The page watches the selected alert's detail, shared with the alert page; the same alert keeps
    // its member (and its load).
    const QString watched = m_selection && !showIncident() ? m_selection->id : QString();
    // While the incident is shown, `watched` is empty and the detail subscription is dropped;
    // going back to the alert listens again. `m_selection` has to be set before this, since
    // `showIncident()` reads it.
    if (watched != m_detailsId) {
        m_detailsId = watched;
        m_details = {};
        if (!watched.isEmpty()) {
            m_details = m_container->listen(alerts::messageDetailsProvider(watched),
                                            [this](const auto&, const auto&) { readRichText(); });
        }
    }
    emit selectionChanged();
    readRichText();
}

void InboxPageState::readRichText()
{
    bool menu = false;
    if (m_selection && !showIncident()) {
        const auto details = m_container->read(alerts::messageDetailsProvider(m_selection->id));
        menu = !details.loading && details.alert && details.alert->richTextAttachment().has_value();
    }
    bool prefer = true;
    try {
        prefer = m_container->read(session::sessionManagerChangeNotifierProvider)->getPreferRichTextVersion();
    } catch (...) {
    }
    m_richTextMenuVisible = menu;
    m_preferRichText = prefer;
    emit richTextChanged();
}

QObject* InboxPageState::refresh()
{
    const auto inbox = m_container->notifier(alerts::messageListProvider);
    // The lambda captures nothing and takes the list as a parameter: parameters are kept in the
    // coroutine's frame, while captures would go with the temporary lambda at the end of this
    // statement, possibly before a suspended load resumes.
    return PendingAction::start(
        [](std::shared_ptr<alerts::MessageList> list) -> QCoro::Task<void> { co_await list->refreshMessages(); }(inbox));
}

QObject* InboxPageState::loadMore()
{
    const auto inbox = m_container->notifier(alerts::messageListProvider);
    return PendingAction::start(
        [](std::shared_ptr<alerts::MessageList> list) -> QCoro::Task<void> { co_await list->loadMoreMessages(); }(inbox));
}

void InboxPageState::select(const QString& messageId)
{
    const alerts::MessageListValue inbox = m_container->read(alerts::messageListProvider);
    // Stays empty when the alert has no incident or is not in the list; the message is selected
    // all the same.
    std::optional<json::Number> incident;
    for (const auto& alert : inbox.messages()) {
        if (alert && alert->id == messageId) {
            if (alert->incidentId)
                incident = alert->incidentId->number();
            break;
        }
    }
    // The member chose an alert: Back no longer leads to where an opened alert came from.
    m_container->notifier(navigation::alertReturnProvider)->setState(std::nullopt);
    m_container->notifier(navigation::messageIdProvider)
        ->setState(navigation::MessageId {messageId, incident, false, std::nullopt});
}

void InboxPageState::back()
{
    const auto selection = m_container->notifier(navigation::messageIdProvider);
    const std::optional<navigation::MessageId> current = selection->state();
    if (current && current->showIncident && current->incidentId) {
        // Only the incident view is switched off and both ids stay, so a second Back finds
        // `showIncident` false and goes on to `clearSelection`.
        selection->setState(navigation::MessageId {current->messageId, current->incidentId, false, std::nullopt});
        return;
    }
    clearSelection();
}

void InboxPageState::clearSelection()
{
    // An alert the opener showed goes back to where the member was (another tab, another alert).
    const std::optional<navigation::MessageId> current = m_container->read(navigation::messageIdProvider);
    if (current && !current->showIncident) {
        const Ref ref = m_container->read(screenRefProvider);
        // Tried only while the incident flag is off. When there is a way back, the selection stays
        // as this call leaves it and the clearing below is skipped.
        if (const std::optional<navigation::AlertReturn> way = navigation::returnFromOpenedAlert(ref, current->messageId)) {
            // The pages that stood above home come back too (not waited for).
            if (!way->pagesAbove.isEmpty())
                spawn(pushAgain(ref, way->pagesAbove));
            return;
        }
    }
    m_container->notifier(navigation::alertReturnProvider)->setState(std::nullopt);
    m_container->notifier(navigation::messageIdProvider)->setState(std::nullopt);
}

void InboxPageState::setPreferRichText(bool value)
{
    // Reading the session can throw, and the value is then dropped. `m_preferRichText` is not
    // touched here; `readRichText` takes it from the session.
    try {
        const auto session = m_container->read(session::sessionManagerChangeNotifierProvider);
        spawn(session->setPreferRichTextVersion(value));
    } catch (...) {
    }
}

const Provider<std::shared_ptr<InboxCardCache>> inboxCardCacheProvider("inboxCardCacheProvider", [](Ref& ref) {
    auto cache = std::make_shared<InboxCardCache>();
    // The listener holds the cache weakly, so it does not keep it alive once its owners have let
    // go.
    ref.listen(alerts::messageListProvider, [weak = std::weak_ptr<InboxCardCache>(cache)](const auto&, const auto& next) {
        // Drops the cards without needing a page to run `readInbox`. `reads` is not reset, so old
        // stamps do not come up again.
        if (next.messages().isEmpty() && !next.isLoading()) {
            if (const auto held = weak.lock())
                held->cards.clear();
        }
    });
    return cache;
});

} // namespace ql::pages
