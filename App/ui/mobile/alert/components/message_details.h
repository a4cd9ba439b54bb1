#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::alerts {

/// One alert in full, as every screen that shows it shares it: loading while the first load runs;
/// `alert` is null until a load succeeded (also when no id was given), and a failed reload keeps the
/// previous alert.
struct MessageDetailsState {
    bool loading = false;
    data::MessageDetailEntityPtr alert;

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
    /// and answers null; the state then keeps the alert it held.
    QCoro::Task<data::MessageDetailEntityPtr> getMessageDetail(QString id);

    /// The whole page of a rich-text attachment's bytes; strict UTF-8 (malformed bytes throw
    /// ql::FormatException).
    static QString richTextPage(const QByteArray& bytes);

private:
    Ref m_ref;
    QString m_messageId;
};

/// One member per alert id, disposed when no screen watches it; reading a member starts its load.
extern const NotifierProviderFamily<MessageDetails, QString> messageDetailsProvider;

/// Whether alert bodies show their rich-text version: the member's preference (true when never set),
/// followed as the session changes; disposed when unwatched.
extern const Provider<bool> isRichTextViewProvider;

} // namespace ql::alerts
