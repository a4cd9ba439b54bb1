#include "ui/mobile/alert/forms/confirm_button_state.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"

#include <QPointer>

namespace ql::alerts {
namespace {

QCoro::Task<void> confirmAndTell(std::shared_ptr<MessageDetails> member, bool refetch, QString messageId,
                                 std::function<void(bool)> finished)
{
    const bool confirmed = co_await member->confirm();
    if (!confirmed) {
        ui::Toast::instance().show(Localization::current().replySentFailed());
    } else {
        if (refetch)
            co_await member->getMessageDetail(messageId);
        ui::Toast::instance().show(Localization::current().yourReplyWasSent());
    }
    finished(confirmed);
}

} // namespace

ConfirmButtonState::ConfirmButtonState(QObject* parent) : WatchedAlert(parent)
{
    connect(this, &WatchedAlert::alertChanged, this, &ConfirmButtonState::viewChanged);
}

void ConfirmButtonState::setShowConfirmedNote(bool show)
{
    if (m_showConfirmedNote == show)
        return;
    m_showConfirmedNote = show;
    emit viewChanged();
}

bool ConfirmButtonState::showButton() const
{
    return hasAlert() && !showNote() && alert()->showConfirm(*container()->read(clockProvider));
}

void ConfirmButtonState::alertUpdated()
{
    // The confirmed flag starts from the first alert shown and then only turns true.
    if (!m_sawAlert && alert()) {
        m_sawAlert = true;
        m_confirmed = alert()->showConfirmed();
    }
}

void ConfirmButtonState::press()
{
    const auto member = details();
    if (!member || !hasAlert())
        return;
    m_busy = true;
    emit viewChanged();
    QPointer<ConfirmButtonState> control(this);
    spawn(confirmAndTell(member, !m_showConfirmedNote, messageId(), [control](bool confirmed) {
        if (!control)
            return;
        if (confirmed)
            control->m_confirmed = true;
        control->m_busy = false;
        emit control->viewChanged();
    }));
}

} // namespace ql::alerts
