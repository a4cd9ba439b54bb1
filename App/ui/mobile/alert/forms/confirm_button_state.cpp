#include "ui/mobile/alert/forms/confirm_button_state.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"

#include <QPointer>

namespace ql::alerts {
namespace {

QCoro::Task<void> confirmAndTell(Ref ref, std::shared_ptr<MessageDetails> member, bool refetch, QString messageId,
                                 std::function<void(bool)> finished)
{
    const bool confirmed = co_await member->confirm();
    if (!confirmed) {
        // A confirmation that may have arrived is told so by the handler, not as failed.
        if (!member->confirmMayHaveArrived())
            ui::Toast::instance().show(Localization::current().replySentFailed());
    } else {
        if (refetch)
            co_await member->getMessageDetail(messageId);
        // The thanks would read as another alert's; its page shows the confirmation when it comes back.
        if (!anotherAlertInFront(ref, messageId))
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
    // The confirmed flag starts from the first reading of the alert and then only turns true.
    if (!m_sawAlert && alert()) {
        m_sawAlert = true;
        m_confirmed = m_confirmed || alert()->showConfirmed();
    }
}

void ConfirmButtonState::alertReplaced()
{
    // Another alert: its own confirmation, read when it comes.
    m_sawAlert = false;
    m_confirmed = m_confirmedIds.contains(messageId());
}

void ConfirmButtonState::press()
{
    const auto member = details();
    if (!member || !hasAlert())
        return;
    const QString pressed = messageId();
    ++m_busy[pressed];
    emit viewChanged();
    QPointer<ConfirmButtonState> control(this);
    spawn(confirmAndTell(container()->read(screenRefProvider), member, !m_showConfirmedNote, pressed,
                         [control, pressed](bool confirmed) {
                             if (!control)
                                 return;
                             // The answer is the pressed alert's, whichever alert the control shows now.
                             if (confirmed) {
                                 control->m_confirmedIds.insert(pressed);
                                 if (control->messageId() == pressed)
                                     control->m_confirmed = true;
                             }
                             if (--control->m_busy[pressed] <= 0)
                                 control->m_busy.remove(pressed);
                             emit control->viewChanged();
                         }));
}

} // namespace ql::alerts
