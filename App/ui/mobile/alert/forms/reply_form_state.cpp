/*
 * Holds what a member enters to answer one alert, and sends it. A change of the comment, photo or
 * position ends in keepDraft(), which stores the whole input under the current alert id;
 * alertReplaced() takes it back in when the form is given another alert. submit() freezes the
 * input, hands it to sendDraft() and acts on the answer. m_restoring stops a draft from being
 * stored while it is still half taken in, and m_sending stops a second send while one runs.
 */
#include "ui/mobile/alert/forms/reply_form_state.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/screen_ref.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"

namespace ql::alerts {

namespace {

/// Sends the reply; a reply the server took is no draft any more, also when the form has gone meanwhile.
QCoro::Task<std::optional<QString>> sendDraft(std::shared_ptr<MessageDetails> member, std::shared_ptr<ReplyDrafts> drafts,
                                              QString messageId, ReplyDraft draft, std::optional<QString> positionText)
{
    // The coroutine owns its arguments, shared pointers included, so it needs nothing of the form
    // after the wait.
    const std::optional<QString> photo = draft.photoPath.isEmpty() ? std::nullopt : std::optional<QString>(draft.photoPath);
    std::optional<QString> answer = co_await member->sendReply(draft.comment, photo, positionText);
    // An empty answer does not count as a taken reply, so the draft stays. The drafts notifier may
    // have gone during the wait, hence the mounted() test.
    if (answer && !answer->isEmpty() && drafts->mounted())
        drafts->sent(messageId, draft);
    co_return answer;
}

} // namespace

ReplyFormState::ReplyFormState(QObject* parent) : WatchedAlert(parent)
{
    // showCard() depends on the alert as well as on the attachments, and its property has the one
    // notify signal cardChanged.
    connect(this, &WatchedAlert::alertChanged, this, &ReplyFormState::cardChanged);
    connect(&m_attachments, &FormAttachments::photoChanged, this, &ReplyFormState::cardChanged);
    connect(&m_attachments, &FormAttachments::positionChanged, this, &ReplyFormState::cardChanged);
    connect(&m_attachments, &FormAttachments::photoChanged, this, &ReplyFormState::keepDraft);
    connect(&m_attachments, &FormAttachments::positionChanged, this, &ReplyFormState::keepDraft);
}

ReplyDraft ReplyFormState::draft() const
{
    return ReplyDraft {m_comment, m_attachments.photoPath(), m_attachments.position()};
}

void ReplyFormState::keepDraft()
{
    // An empty draft is passed on too, since that removes what was stored before.
    if (!m_restoring && container() && !messageId().isEmpty())
        container()->notifier(replyDraftsProvider)->keep(messageId(), draft());
}

void ReplyFormState::alertReplaced()
{
    // The form of another alert: that alert's draft, and no errors of the one before.
    const ReplyDraft kept =
        container() && !messageId().isEmpty() ? container()->notifier(replyDraftsProvider)->draft(messageId()) : ReplyDraft();
    // messageId() is the new alert's already. Without the flag, setComment() would store the new
    // comment together with the previous alert's photo and position as the new alert's draft.
    m_restoring = true;
    setComment(kept.comment);
    m_attachments.setPhotoPath(kept.photoPath);
    m_attachments.setPosition(kept.position);
    m_restoring = false;
    if (!m_errors.isEmpty()) {
        m_errors.clear();
        emit errorsChanged();
    }
}

bool ReplyFormState::requestComment() const
{
    return alert() && alert()->setting && alert()->setting->requestComment.value_or(false);
}

bool ReplyFormState::requestImage() const
{
    return alert() && alert()->setting && alert()->setting->requestImage.value_or(false);
}

bool ReplyFormState::requestLocation() const
{
    return alert() && alert()->setting && alert()->setting->requestLocation.value_or(false);
}

bool ReplyFormState::showCard() const
{
    // An alert that asks for just a photo shows no card until something is attached.
    return requestComment() || m_attachments.hasPhoto() || m_attachments.hasPosition();
}

void ReplyFormState::setComment(const QString& comment)
{
    if (m_comment == comment)
        return;
    m_comment = comment;
    emit commentChanged();
    keepDraft();
}

bool ReplyFormState::validateReply()
{
    if (!m_comment.isEmpty() || m_attachments.hasPhoto() || m_attachments.hasPosition())
        return true;
    const QStringList errors {Localization::current().replyRequiresInput()};
    if (m_errors != errors) {
        m_errors = errors;
        emit errorsChanged();
    }
    return false;
}

void ReplyFormState::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

void ReplyFormState::submit()
{
    if (m_sending || !hasAlert())
        return;
    const auto& position = m_attachments.position();
    const std::optional<QString> positionText =
        position ? std::optional<QString>(MessageDetails::positionText(position->latitude, position->longitude)) : std::nullopt;
    if (!validateReply())
        return;
    // Non-null also means that there is a container, which the calls below use unchecked.
    const auto member = details();
    if (!member)
        return;
    // Set before the send starts, so a second press returns at the top of submit().
    setSending(true);
    emit submitted();
    // The form may be given another alert while the send runs; the toast test needs the id that
    // was answered.
    const QString sentTo = messageId();
    spawn(this, sendDraft(member, container()->notifier(replyDraftsProvider), sentTo, draft(), positionText),
          [this, sentTo](std::optional<QString> answer) {
              setSending(false);
              if (!answer)
                  return; // failed: the handler said why; everything entered stays
              if (!answer->isEmpty()) {
                  setComment(QString());
                  m_attachments.clear();
              }
              emit done();
              // Never over another alert, whose page would seem to have been answered.
              if (!answer->isEmpty() && !anotherAlertInFront(container()->read(screenRefProvider), sentTo))
                  ui::Toast::instance().show(Localization::current().yourReplyWasSent());
          });
}

} // namespace ql::alerts
