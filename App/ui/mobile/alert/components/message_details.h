#pragma once

#include "data/models/message/message_detail_model.h"
#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::alerts {

/// One alert in full, as every screen that shows it shares it: loading while the first load runs;
/// `alert` is null until a load succeeded (also when no id was given), and a failed reload keeps the
/// previous alert. The alert is there while its rich-text page downloads (`richTextLoading`; a first load
/// is still loading); a download that fails leaves it without the page (`richTextFailed`).
struct MessageDetailsState {
    bool loading = false;
    data::MessageDetailEntityPtr alert;
    bool richTextLoading = false;
    bool richTextFailed = false;

    friend bool operator==(const MessageDetailsState&, const MessageDetailsState&) = default;
};

/// The name of an alert's rich-text attachment, and of the page written from it.
inline const QString kRichTextAttachmentName = QStringLiteral("RTFEmail.html");

/// The detail notifier of one alert id (empty text: no alert). Loading writes the alert's rich-text
/// version as a page of its own in the private downloads folder and keeps that page's path in the alert.
class MessageDetails : public Notifier<MessageDetailsState>, public std::enable_shared_from_this<MessageDetails> {
public:
    MessageDetails(Ref ref, QString messageId);

    const QString& messageId() const { return m_messageId; }

    /// Loads the alert `id` in full and makes it the state. A failure goes to the exception handler
    /// and answers null; the state then keeps the alert it held. A rich-text page that cannot be
    /// fetched or written does not fail the load: the alert is answered without it.
    QCoro::Task<data::MessageDetailEntityPtr> getMessageDetail(QString id);

    /// Confirms receipt of the held alert (PATCH "MARK_AS_CONFIRMED", no body); true when the answer
    /// names an id. The held alert's state is then marked confirmed in place. False without an alert
    /// (nothing sent) and after a failure, which goes to the exception handler.
    QCoro::Task<bool> confirm();
    /// The last failed `confirm` went out and lost its answer: the handler said it may have been sent.
    bool confirmMayHaveArrived() const { return m_confirmMayHaveArrived; }

    /// Answers poll `surveyId` of alert `messageId` with `option`; an accepted answer (non-empty text)
    /// becomes the held alert's only survey result. A failure goes to the exception handler.
    QCoro::Task<void> selectPollingResponse(QString messageId, QString surveyId, data::OptionsModel option);

    /// Replies to the held alert: the photo at `imagePath` is uploaded first, then the comment (as typed),
    /// the photo's id and `position` ("latitude,longitude") are posted. The server's answer text; none
    /// without an alert (nothing sent) or after a failure. An HTTP failure goes to the exception
    /// handler; any other failure (an unreadable photo) shows `replySentFailed`.
    QCoro::Task<std::optional<QString>> sendReply(QString text, std::optional<QString> imagePath,
                                                  std::optional<QString> position);

    /// Sends the member's new message: the photo at `imagePath` is uploaded first, then the message is
    /// posted. The server's answer text, or none after a failure (logged under "Message Notifier" with
    /// an error toast); a failed upload posts nothing.
    QCoro::Task<std::optional<QString>> sendMessage(data::CategoryModel category, std::optional<QString> body,
                                                    std::optional<QString> imagePath, std::optional<data::LocationModel> position,
                                                    std::optional<QString> title);

    /// A position as one text: latitude, ",", longitude, each in its shortest form that reads back to
    /// the same double (C locale).
    static QString positionText(double latitude, double longitude);

    static inline const QString kMessageNotifierTag = QStringLiteral("Message Notifier");

    /// The whole page of a rich-text attachment's bytes; strict UTF-8 (malformed bytes throw
    /// ql::FormatException).
    static QString richTextPage(const QByteArray& bytes);

private:
    Ref m_ref;
    QString m_messageId;
    bool m_confirmMayHaveArrived = false;
};

/// One member per alert id, disposed when no screen watches it; reading a member starts its load.
extern const NotifierProviderFamily<MessageDetails, QString> messageDetailsProvider;

/// Whether alert bodies show their rich-text version: the member's preference (true when never set),
/// followed as the session changes; disposed when unwatched.
extern const Provider<bool> isRichTextViewProvider;

} // namespace ql::alerts
