/*
 * Holds a poll answer back for an undo window before sending it. `choose` makes a ticket, files it
 * by alert id in a shared table, marks the id as pending and spawns a coroutine that sleeps and
 * then sends unless the ticket was cancelled. The set of pending ids drives `sending` through
 * `readPending`, while the table lets `alertReplaced` find the ticket that `undo` needs. Table,
 * set and `m_pending` must be changed together.
 */
#include "ui/mobile/alert/forms/inline_poll_state.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "ql_localization/localization.h"
#include "ui/mobile/alert/components/message_details.h"

#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace ql::alerts {

const StateProvider<QSet<QString>> pendingPollAnswersProvider("pendingPollAnswersProvider", [](Ref&) { return QSet<QString>(); });

// Shared by the control, the table and the waiting coroutine. `undo` does not interrupt the sleep;
// it sets `cancelled`, which the coroutine reads once on waking.
struct InlinePollState::Ticket {
    bool cancelled = false;
    QString text;
};

namespace {

/// The pending answers by alert, so that a control showing the alert again can still undo its answer.
using PendingTickets = QHash<QString, std::shared_ptr<InlinePollState::Ticket>>;
const Provider<std::shared_ptr<PendingTickets>> pendingTicketsProvider("pendingPollTicketsProvider",
                                                                       [](Ref&) { return std::make_shared<PendingTickets>(); });

void forgetTicket(PendingTickets& tickets, const QString& messageId, const std::shared_ptr<InlinePollState::Ticket>& ticket)
{
    // Compares the ticket itself, not just the id, so an older answer cannot remove a newer one
    // filed for the same alert.
    if (tickets.value(messageId) == ticket)
        tickets.remove(messageId);
}

void setPending(ProviderContainer* container, const QString& messageId, bool pending)
{
    container->notifier(pendingPollAnswersProvider)->update([&](QSet<QString> ids) {
        if (pending)
            ids.insert(messageId);
        else
            ids.remove(messageId);
        return ids;
    });
}

QList<data::OptionsModel> firstPollOptions(const data::MessageDetailEntityPtr& alert)
{
    // A missing alert, survey list or option list all come out as no options, which makes `choose`
    // refuse every index.
    if (!alert || !alert->surveys || alert->surveys->isEmpty())
        return {};
    return alert->surveys->first().options.value_or(QList<data::OptionsModel>());
}

} // namespace

InlinePollState::InlinePollState(QObject* parent) : WatchedAlert(parent)
{
    if (container()) {
        m_pendingAnswers = container()->listen(pendingPollAnswersProvider, [this](const auto&, const auto&) { readPending(); });
    }
    // `sending` depends on the alert shown as well as on the pending set, so a change of either
    // leads to `readPending`.
    connect(this, &WatchedAlert::messageIdChanged, this, &InlinePollState::readPending);
}

InlinePollState::~InlinePollState() = default;

QVariantList InlinePollState::options() const
{
    QVariantList list;
    for (const data::OptionsModel& option : firstPollOptions(alert()))
        list.append(QVariantMap {{u"id"_s, option.id.value_or(QString())}, {u"text"_s, option.text.value_or(QString())}});
    return list;
}

void InlinePollState::readPending()
{
    const bool sending = container() && container()->read(pendingPollAnswersProvider).contains(messageId());
    if (m_sending == sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

QString InlinePollState::undoText() const
{
    // `m_sending` can be true without a ticket here, when another control showing the same alert
    // made the choice; then there is no undo text.
    return m_sending && m_pending ? m_pending->text : QString();
}

void InlinePollState::alertReplaced()
{
    // The answer chosen for the alert shown before goes on; this control undoes that of the alert it
    // shows now, if one waits.
    m_pending = container() && !messageId().isEmpty() ? container()->read(pendingTicketsProvider)->value(messageId()) : nullptr;
}

QString InlinePollState::choose(int index)
{
    const QList<data::OptionsModel> options = firstPollOptions(alert());
    const auto member = details();
    if (m_sending || index < 0 || index >= options.size() || !member || !container())
        return {};
    const data::OptionsModel option = options.at(index);
    // An index within `options` means that the alert has a first survey.
    const QString surveyId = alert()->surveys->first().id.value_or(QString());
    const QString messageId = this->messageId();
    Clock* clock = container()->read(clockProvider);
    // Held by the pending answer, not by the control: the member stays while the answer is due.
    Subscription keepAlive = container()->listen(messageDetailsProvider(messageId), [](const auto&, const auto&) {});
    auto ticket = std::make_shared<Ticket>();
    ticket->text = Localization::current().sendingResponse() + u" ("_s + option.text.value_or(QString()) + u')';
    // Set before `setPending`: the pending mark leads to `sendingChanged`, on which views read
    // `undoText`, and that needs the ticket.
    m_pending = ticket;
    const auto tickets = container()->read(pendingTicketsProvider);
    tickets->insert(messageId, ticket);
    setPending(container(), messageId, true);
    QPointer<InlinePollState> control(this);
    // The lambda captures nothing: parameters are copied into the coroutine's frame, while
    // captures would be gone with the lambda once `choose` returns.
    auto answer = [](ProviderContainer* container, Clock* clock, std::shared_ptr<MessageDetails> member, Subscription keepAlive,
                     std::shared_ptr<PendingTickets> tickets, std::shared_ptr<Ticket> ticket, QPointer<InlinePollState> control,
                     QString messageId, QString surveyId, data::OptionsModel option) -> QCoro::Task<void> {
        co_await clock->sleep(kUndoWindow);
        // A cancelled run leaves table and set alone, as a newer choice may wait there. Option A
        // chosen at 0 s, undone at 1 s, then B at 2 s: A's run wakes at 3 s and stops here, and B
        // goes out at 5 s.
        if (ticket->cancelled)
            co_return;
        forgetTicket(*tickets, messageId, ticket);
        // By now the control may be gone, or hold the ticket of another alert, which must stay.
        if (control && control->m_pending == ticket)
            control->m_pending.reset();
        // The mark goes before the request starts, so `sending` covers the undo window and not the
        // sending itself.
        if (member->mounted())
            setPending(container, messageId, false);
        co_await member->selectPollingResponse(messageId, surveyId, option);
        co_await member->getMessageDetail(messageId);
    };
    spawn(answer(container(), clock, member, std::move(keepAlive), tickets, ticket, control, messageId, surveyId, option));
    return ticket->text;
}

void InlinePollState::undo()
{
    if (!m_pending)
        return;
    m_pending->cancelled = true;
    // Needs `m_pending` for the comparison, so the reset comes after it.
    forgetTicket(*container()->read(pendingTicketsProvider), messageId(), m_pending);
    m_pending.reset();
    setPending(container(), messageId(), false);
}

} // namespace ql::alerts
