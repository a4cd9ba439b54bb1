#pragma once

#include "ui/mobile/alert/forms/form_attachments.h"
#include "ui/mobile/alert/forms/reply_drafts.h"
#include "ui/mobile/alert/forms/watched_alert.h"

#include <QStringList>

namespace ql::alerts {

/// The reply form of one alert: what the alert asks for (comment, photo, location), the comment, the
/// attachments, the error list and the send. A reply needs a comment, a photo or a position; it is
/// sent as typed. After a sent reply the input is cleared and `done` is emitted (with the toast
/// `yourReplyWasSent`); an empty answer emits `done` alone; a failed send keeps everything entered.
/// What is entered is kept as the alert's draft (`replyDraftsProvider`) until it is sent, so a form made
/// again for the alert starts from it.
class ReplyFormState : public WatchedAlert {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool requestComment READ requestComment NOTIFY alertChanged)
    Q_PROPERTY(bool requestImage READ requestImage NOTIFY alertChanged)
    Q_PROPERTY(bool requestLocation READ requestLocation NOTIFY alertChanged)
    Q_PROPERTY(bool showCard READ showCard NOTIFY cardChanged)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(ql::alerts::FormAttachments* attachments READ attachments CONSTANT)

public:
    explicit ReplyFormState(QObject* parent = nullptr);

    bool requestComment() const;
    bool requestImage() const;
    bool requestLocation() const;
    /// The card with the heading, the errors and the comment: a comment is asked for or something is
    /// attached.
    bool showCard() const;
    QString comment() const { return m_comment; }
    void setComment(const QString& comment);
    QStringList errors() const { return m_errors; }
    bool sending() const { return m_sending; }
    FormAttachments* attachments() { return &m_attachments; }

    /// Valid when the comment is not empty, or a photo or a position is attached; otherwise the error
    /// list becomes exactly [`replyRequiresInput`]. A valid reply leaves the list as it was.
    bool validateReply();
    /// Validates and sends; presses while a send runs are ignored.
    Q_INVOKABLE void submit();

protected:
    void alertReplaced() override;

Q_SIGNALS:
    void cardChanged();
    void commentChanged();
    void errorsChanged();
    void sendingChanged();
    /// A send starts.
    void submitted();
    /// A send ended with an answer (the sheet closes).
    void done();

private:
    void setSending(bool sending);
    ReplyDraft draft() const;
    void keepDraft();

    /// Taking the alert's draft in: not to be kept back.
    bool m_restoring = false;

    QString m_comment;
    QStringList m_errors;
    bool m_sending = false;
    FormAttachments m_attachments;
};

} // namespace ql::alerts
