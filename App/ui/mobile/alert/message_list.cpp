/*
 * Loads the inbox from the repository, merges the answers into one list and publishes it as
 * loading, data or error. Refresh, newer and older loads share loadMessagesByOperation(), which
 * reads the held list again after its wait because other loads may have changed it. m_epoch tells
 * one sign-in from the next and m_applied orders the answers of one operation; a load checks both
 * before it publishes its answer. A newer load also starts the automatic opening of an alert,
 * which runs beside the merge.
 */
#include "ui/mobile/alert/message_list.h"

#include "core/error_handling/exception_handler.h"
#include "core/services/service_hooks.h"
#include "domain/repositories/message_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "router/navigation_state.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::alerts {

namespace {

const QString kInboxTag = u"Communications"_s;

QString idOf(const MessageDetailEntityPtr& message)
{
    return message && message->id ? *message->id : QString();
}

/// `fresh` without the alerts whose ids `held` has, nor an id twice; in order.
QList<MessageDetailEntityPtr> notHeld(const QList<MessageDetailEntityPtr>& fresh, QSet<QString> held)
{
    QList<MessageDetailEntityPtr> kept;
    for (const MessageDetailEntityPtr& message : fresh) {
        if (!message)
            continue;
        // An alert without an id cannot be compared, so it is kept each time.
        if (message->id) {
            if (held.contains(*message->id))
                continue;
            // Catches a repeat inside `fresh` itself: held {a} and fresh [a, b, b, c] give [b, c].
            // `held` is a copy, so the caller's set does not grow.
            held.insert(*message->id);
        }
        kept.append(message);
    }
    return kept;
}

QSet<QString> idsOf(const QList<MessageDetailEntityPtr>& messages)
{
    QSet<QString> ids;
    for (const MessageDetailEntityPtr& message : messages) {
        if (message && message->id)
            ids.insert(*message->id);
    }
    return ids;
}

} // namespace

QString MessageListState::toString() const
{
    QStringList ids;
    for (const MessageDetailEntityPtr& message : messages)
        ids << idOf(message);
    return u"MessageListState(messages: ["_s + ids.join(u", "_s) + u"], showLoading: "_s + (showLoading ? u"true"_s : u"false"_s)
           + u')';
}

size_t qHash(const MessageListState& state, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // Hashes the address because operator== compares the pointers: equal lists hash alike, and an
    // alert changed in place keeps its hash.
    for (const MessageDetailEntityPtr& message : state.messages)
        seed = combine(seed, message.get());
    return combine(seed, state.showLoading);
}

MessageListValue MessageListValue::loading(std::optional<MessageListState> previous)
{
    return MessageListValue(Phase::Loading, std::move(previous), nullptr);
}

MessageListValue MessageListValue::data(MessageListState state)
{
    return MessageListValue(Phase::Data, std::move(state), nullptr);
}

MessageListValue MessageListValue::error(std::exception_ptr failure, std::optional<MessageListState> previous)
{
    return MessageListValue(Phase::Error, std::move(previous), std::move(failure));
}

QList<MessageDetailEntityPtr> MessageListValue::messages() const
{
    // The copy shares its alert objects with the state: reordering it leaves the state alone,
    // changing an alert in it does not.
    return m_state ? m_state->messages : QList<MessageDetailEntityPtr>();
}

MessageList::MessageList(Ref ref) : Notifier(MessageListValue::data(initialState())), m_ref(std::move(ref)) {}

MessageList::MessageList(Ref ref, MessageListValue initial) : Notifier(std::move(initial)), m_ref(std::move(ref)) {}

std::optional<MessageList::Kind> MessageList::kindOf(const QString& operation)
{
    if (operation == kFindByDefault)
        return Default;
    if (operation == kFindNewer)
        return Newer;
    if (operation == kFindOlder)
        return Older;
    // A load of an unknown operation is not ordered against others, and its answer replaces the
    // list as a refresh does.
    return std::nullopt;
}

void MessageList::publish(MessageListValue value)
{
    // A coroutine may resume after the notifier has gone; its value is then dropped.
    if (mounted())
        setState(std::move(value));
}

QCoro::Task<QList<MessageDetailEntityPtr>> MessageList::refreshMessages()
{
    return loadMessagesByOperation(kFindByDefault, true);
}

QCoro::Task<QList<MessageDetailEntityPtr>> MessageList::loadNewMessages()
{
    return loadMessagesByOperation(kFindNewer, false);
}

QCoro::Task<QList<MessageDetailEntityPtr>> MessageList::loadMoreMessages()
{
    return loadMessagesByOperation(kFindOlder, true);
}

QCoro::Task<QList<MessageDetailEntityPtr>> MessageList::loadMessagesByOperation(QString operation, bool showLoading)
{
    auto self = shared_from_this(); // the loads outlive a caller's handle
    const QList<MessageDetailEntityPtr> start = held();
    if (start.isEmpty() && operation == kFindOlder)
        co_return QList<MessageDetailEntityPtr>();

    // The list's ends give the bounds: with alerts created at 300, 200 and 100, a newer load asks
    // from 300, an older one from 100 and a refresh from 0. A missing creation time also gives 0.
    qint64 time = 0;
    if (!start.isEmpty() && operation == kFindNewer)
        time = start.first()->createdAt.value_or(0);
    else if (!start.isEmpty() && operation == kFindOlder)
        time = start.last()->createdAt.value_or(0);

    // Taken at the start, so comparing two numbers tells which load began later, whatever order
    // the answers come in.
    const std::uint64_t number = m_nextLoad++;
    const std::uint64_t epoch = m_epoch;
    // C++ allows no co_await inside a catch block, so the failure is carried out of it and handled
    // below.
    std::exception_ptr failure;
    try {
        publish(MessageListValue::loading(MessageListState {start, showLoading}));
        Log::d(kInboxTag, u"Loading messages by "_s + operation);
        const auto repository = m_ref.read(data::messagesRepositoryProvider);
        const QList<MessageDetailEntityPtr> fresh = co_await repository->getMessages(operation, time);
        Log::d(kInboxTag, u"Got "_s + QString::number(fresh.size()) + u" messages using operation "_s + operation);
        // Tested before m_applied is touched: logout() has cleared it, and an answer from before
        // the sign-out must not leave its number there.
        if (epoch != m_epoch || !mounted())
            co_return QList<MessageDetailEntityPtr>(); // signed out meanwhile

        const std::optional<Kind> kind = kindOf(operation);
        if (kind) {
            auto& applied = m_applied[*kind];
            // Refreshes 4 and 5 run together and 5 answers first, so 5 is noted; when 4 answers, 5
            // > 4 and it is dropped. Loads of different kinds do not overtake each other.
            if (applied && *applied > number)
                co_return QList<MessageDetailEntityPtr>(); // a later load of this kind answered first
            applied = number;
        }

        // Not awaited, so the merge below does not wait for the alert to open.
        if (operation == kFindNewer)
            spawn(openLastestRecentUnreadPriorityMessage(fresh));

        // Merged into the list held now: loads that answered meanwhile are kept.
        const QList<MessageDetailEntityPtr> now = held();
        // With [c, b] held, a newer answer [d, c] adds [d] and gives [d, c, b]; an older answer
        // [b, a] adds [a] and gives [c, b, a]. A refresh ignores what is held and loses just the
        // repeats within its own answer.
        QList<MessageDetailEntityPtr> added;
        QList<MessageDetailEntityPtr> next;
        if (operation == kFindNewer) {
            added = notHeld(fresh, idsOf(now));
            next = added + now;
        } else if (operation == kFindOlder) {
            added = notHeld(fresh, idsOf(now));
            next = now + added;
        } else {
            added = notHeld(fresh, {});
            next = added;
        }
        publish(MessageListValue::data(MessageListState {next, showLoading}));
        co_return added;
    } catch (...) {
        failure = std::current_exception();
    }
    if (epoch != m_epoch || !mounted())
        co_return QList<MessageDetailEntityPtr>(); // signed out or gone meanwhile
    // Takes the list as it is now, not `start`, so what other loads merged during the wait is
    // kept.
    publish(MessageListValue::error(failure, state().latest()));
    co_await m_ref.read(exceptionHandlerProvider)->handle(failure);
    co_return QList<MessageDetailEntityPtr>();
}

QCoro::Task<void> MessageList::markMessageAsRead(QString messageId)
{
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const auto repository = m_ref.read(data::messagesRepositoryProvider);
        co_await repository->markMessage(messageId, kMarkAsRead);
        if (!mounted() || state().isLoading())
            co_return;
        const QList<MessageDetailEntityPtr> messages = held();
        const auto found = std::find_if(messages.begin(), messages.end(),
                                        [&](const MessageDetailEntityPtr& m) { return m && m->id == messageId; });
        if (found == messages.end())
            co_return;
        (*found)->state = (*found)->state.value_or(data::StateModel {}).copyWith(true);
        // The list is the same one with an alert changed inside it; publishing is what tells the
        // watchers. latest() has a value, since the alert was found in it. After a failed load
        // this also turns the error back into data.
        publish(MessageListValue::data(*state().latest()));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike a failed load, this leaves the published value as it is.
    if (mounted())
        co_await m_ref.read(exceptionHandlerProvider)->handle(failure);
}

QCoro::Task<void> MessageList::addMessageToList(QString messageId)
{
    auto self = shared_from_this();
    if (state().isLoading() || !state().latest())
        co_return;
    const std::uint64_t epoch = m_epoch;
    std::exception_ptr failure;
    try {
        publish(MessageListValue::loading(state().latest()));
        Log::d(u"MessageListNotifier"_s, u"Get message and add to the message list"_s);
        const auto repository = m_ref.read(data::messagesRepositoryProvider);
        const MessageDetailEntityPtr fetched = co_await repository->getMessageDetail(messageId);
        if (epoch != m_epoch || !mounted())
            co_return;
        QList<MessageDetailEntityPtr> messages = held();
        const bool known = fetched->id && idsOf(messages).contains(*fetched->id);
        // Starts from the current state so that an alert already held still ends the loading
        // phase, with the list unchanged.
        MessageListState next = *state().latest();
        if (!known) {
            messages.prepend(fetched);
            // Newest first. The sort is stable and the new alert was put in front, so it precedes
            // others of the same time: 200 added to 300, 200, 100 lands right after 300. An alert
            // without a time counts as 0 and goes last.
            std::stable_sort(messages.begin(), messages.end(),
                             [](const auto& a, const auto& b) { return a->createdAt.value_or(0) > b->createdAt.value_or(0); });
            next = MessageListState {messages, true};
        }
        publish(MessageListValue::data(std::move(next)));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (epoch != m_epoch || !mounted())
        co_return;
    publish(MessageListValue::error(failure, state().latest()));
    co_await m_ref.read(exceptionHandlerProvider)->handle(failure);
}

void MessageList::logout()
{
    // Loads still waiting hold the old number and drop their answers when they resume.
    ++m_epoch;
    m_applied = {};
    publish(MessageListValue::data(initialState()));
}

QCoro::Task<void> MessageList::openLastestRecentUnreadPriorityMessage(QList<MessageDetailEntityPtr> messages)
{
    if (!mounted())
        co_return;
    const Clock* clock = m_ref.read(clockProvider);
    const auto first = std::find_if(messages.begin(), messages.end(), [clock](const MessageDetailEntityPtr& m) {
        return m && m->shouldOpenMessageAutomatically(*clock);
    });
    if (first == messages.end())
        co_return;
    // The other threats of the list wait for their turn: once the member has left what opens now (or at
    // once when it fails to open). They wait only from then, so none opens ahead of the newest.
    QList<navigation::WaitingThreat> others;
    // Takes just imminent threats that would open by themselves. If n, t, p and u all would, and t
    // and u are imminent, n opens now, t and u wait in that order, and p is left out.
    for (auto other = std::next(first); other != messages.end(); ++other) {
        const MessageDetailEntityPtr& message = *other;
        if (message && message->id && message->ittl.value_or(false) && message->shouldOpenMessageAutomatically(*clock))
            others.append({*message->id, message->createdAt.value_or(0), false});
    }
    // Keeps the notifier alive over the waits below, and with it the `this` that addOthers
    // captured.
    auto self = shared_from_this();
    const std::uint64_t epoch = m_epoch;
    const auto addOthers = [this, epoch, others] {
        // Not for a member who signed out meanwhile.
        if (mounted() && m_ref.mounted() && epoch == m_epoch) {
            for (const navigation::WaitingThreat& threat : others)
                navigation::addWaitingThreat(m_ref, threat);
        }
    };
    std::exception_ptr failure;
    try {
        const auto repository = m_ref.read(data::messagesRepositoryProvider);
        // `messages` is the coroutine's own copy, so `first` stays valid over the wait.
        const MessageDetailEntityPtr detail = co_await repository->getMessageDetail((*first)->id.value_or(QString()));
        if (mounted()) {
            services::AlertOpening opening;
            // The flags come from the alert fetched in full, not from the entry in the list.
            opening.highPriority = detail->priority.value_or(false);
            opening.imminentThreat = detail->ittl.value_or(false);
            const services::OpenAlert openAlert = m_ref.read(services::openAlertProvider);
            co_await openAlert(m_ref, detail->id.value_or(QString()), opening);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs before the rethrow, so a failed opening does not lose the waiting threats.
    addOthers();
    if (failure)
        std::rethrow_exception(failure);
}

// The notifier has to be owned by a shared_ptr, because its coroutines call shared_from_this().
const NotifierProvider<MessageList> messageListProvider("messageListProvider",
                                                        [](Ref& ref) { return std::make_shared<MessageList>(ref); });

const Provider<std::shared_ptr<MessageFormOpener>> messageFormOpenerProvider("messageFormOpenerProvider", [](Ref&) {
    return std::make_shared<MessageFormOpener>();
});

} // namespace ql::alerts
