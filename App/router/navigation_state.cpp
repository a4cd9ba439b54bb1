/*
 * Keeps the app-wide navigation state in providers that start empty, zero or false, and holds the
 * functions that change them in step. selectInInbox records where the member was before it
 * switches tab and selection, and returnFromOpenedAlert plays that record back once. The waiting
 * threats form a queue: adding keeps it sorted with the newest first, and taking removes the
 * front. Each queue function edits a copy of the list and then sets that copy as the new state.
 */
#include "router/navigation_state.h"

#include "kernel/providers/provider_container.h"

#include <algorithm>

namespace ql::navigation {

const StateProvider<int> homeTabProvider("homeTabProvider", [](Ref&) { return 0; });

const StateProvider<std::optional<MessageId>> messageIdProvider("messageIdProvider",
                                                                [](Ref&) { return std::optional<MessageId>(); });

const StateProvider<std::optional<AlertReturn>> alertReturnProvider("alertReturnProvider",
                                                                    [](Ref&) { return std::optional<AlertReturn>(); });

const StateProvider<bool> scrollToTopProvider("scrollToTopProvider", [](Ref&) { return false; });

const StateProvider<quint64> alertOpeningsProvider("alertOpeningsProvider", [](Ref&) { return quint64(0); });

const StateProvider<std::optional<QString>> openedInInboxProvider("openedInInboxProvider",
                                                                  [](Ref&) { return std::optional<QString>(); });

const StateProvider<int> pageChangesUnderWayProvider("pageChangesUnderWayProvider", [](Ref&) { return 0; });

PageChangeUnderWay::PageChangeUnderWay(Ref ref) : m_ref(std::move(ref))
{
    m_ref.notifier(pageChangesUnderWayProvider)->update([](int changes) { return changes + 1; });
}

PageChangeUnderWay::~PageChangeUnderWay()
{
    try {
        // Once the ref is no longer mounted, the count is left alone. The floor of zero covers a
        // count that was set back while this object lived: from 0 the result stays 0, not -1.
        if (m_ref.mounted())
            m_ref.notifier(pageChangesUnderWayProvider)->update([](int changes) { return std::max(0, changes - 1); });
    } catch (...) {
        // The run is ending: nothing to tell.
    }
}

const StateProvider<QList<WaitingThreat>> waitingThreatsProvider("waitingThreatsProvider",
                                                                 [](Ref&) { return QList<WaitingThreat>(); });

void addWaitingThreat(Ref ref, WaitingThreat threat)
{
    const auto waiting = ref.notifier(waitingThreatsProvider);
    QList<WaitingThreat> next = waiting->state();
    // At most one entry can match, since adding an id drops its old entry first, so the search
    // stops there. The new entry is then sorted in afresh, even when its time differs from the old
    // one.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i).messageId == threat.messageId) {
            threat.shown = threat.shown || next.at(i).shown;
            next.removeAt(i);
            break;
        }
    }
    // Stops at the first older entry: with times 300, 200 and 100 waiting, a new 200 lands between
    // the 200 and the 100. A threat with the unknown time 0 finds nothing older and goes to the
    // end.
    const auto place =
        std::find_if(next.begin(), next.end(), [&](const WaitingThreat& other) { return other.createdAt < threat.createdAt; });
    next.insert(place, std::move(threat));
    waiting->setState(std::move(next));
}

void removeWaitingThreat(Ref ref, const QString& messageId)
{
    const auto waiting = ref.notifier(waitingThreatsProvider);
    QList<WaitingThreat> next = waiting->state();
    // Setting the state only after a real removal spares the watchers a change when the id was not
    // waiting.
    if (next.removeIf([&](const WaitingThreat& threat) { return threat.messageId == messageId; }) > 0)
        waiting->setState(std::move(next));
}

std::optional<WaitingThreat> takeWaitingThreat(Ref ref)
{
    const auto waiting = ref.notifier(waitingThreatsProvider);
    QList<WaitingThreat> next = waiting->state();
    if (next.isEmpty())
        return std::nullopt;
    WaitingThreat first = next.takeFirst();
    waiting->setState(std::move(next));
    return first;
}

const StateProvider<std::optional<QString>> replacedAlertProvider("replacedAlertProvider",
                                                                  [](Ref&) { return std::optional<QString>(); });

const StateProvider<bool> sosFailureWaitingProvider("sosFailureWaitingProvider", [](Ref&) { return false; });

void selectInInbox(Ref ref, const QString& messageId, std::optional<json::Number> incidentId, std::optional<bool> highPriority,
                   QList<std::pair<QString, QVariant>> pagesAbove)
{
    const auto tab = ref.notifier(homeTabProvider);
    const auto selection = ref.notifier(messageIdProvider);
    const auto back = ref.notifier(alertReturnProvider);
    // Read before the writes below overwrite it. From tab 0 with nothing selected, opening "a"
    // stores "a", 0 and none; opening "b" from there stores "b", 1 and "a" in its place, so one
    // step back is remembered, not a chain.
    const std::optional<MessageId> before = selection->state();
    const std::optional<AlertReturn> earlier = back->state();
    // Opening the alert already shown keeps the way back it had.
    if (!before || before->messageId != messageId || tab->state() != 1)
        back->setState(AlertReturn {messageId, tab->state(), before, std::move(pagesAbove)});
    else if (earlier && earlier->openedId != messageId)
        back->setState(std::nullopt); // the alert already shown: Back leaves it as before
    tab->setState(1);
    selection->setState(MessageId {messageId, std::move(incidentId), false, highPriority});
}

std::optional<AlertReturn> returnFromOpenedAlert(Ref ref, const QString& messageId)
{
    const auto back = ref.notifier(alertReturnProvider);
    std::optional<AlertReturn> way = back->state();
    if (!way || way->openedId != messageId)
        return std::nullopt;
    // Cleared so that the way back is used once: a second call for the same alert finds none and
    // changes nothing.
    back->setState(std::nullopt);
    ref.notifier(homeTabProvider)->setState(way->tab);
    ref.notifier(messageIdProvider)->setState(way->selection);
    return way;
}

} // namespace ql::navigation
