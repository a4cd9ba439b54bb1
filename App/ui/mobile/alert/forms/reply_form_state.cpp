#include "ui/mobile/alert/forms/reply_form_state.h"

#include "kernel/async/spawn.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"

namespace ql::alerts {

ReplyFormState::ReplyFormState(QObject* parent) : WatchedAlert(parent)
{
    connect(this, &WatchedAlert::alertChanged, this, &ReplyFormState::cardChanged);
    connect(&m_attachments, &FormAttachments::photoChanged, this, &ReplyFormState::cardChanged);
    connect(&m_attachments, &FormAttachments::positionChanged, this, &ReplyFormState::cardChanged);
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
    return requestComment() || m_attachments.hasPhoto() || m_attachments.hasPosition();
}

void ReplyFormState::setComment(const QString& comment)
{
    if (m_comment == comment)
        return;
    m_comment = comment;
    emit commentChanged();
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
    const auto member = details();
    if (!member)
        return;
    setSending(true);
    emit submitted();
    spawn(this, member->sendReply(m_comment, m_attachments.photo(), positionText), [this](std::optional<QString> answer) {
        setSending(false);
        if (!answer)
            return; // failed: the handler said why; everything entered stays
        if (!answer->isEmpty()) {
            setComment(QString());
            m_attachments.clear();
        }
        emit done();
        if (!answer->isEmpty())
            ui::Toast::instance().show(Localization::current().yourReplyWasSent());
    });
}

} // namespace ql::alerts
