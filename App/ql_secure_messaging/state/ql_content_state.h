#pragma once

// What the conversation of one chat shows: its text messages and system lines, newest first, the
// marker of the member's last delivered message, the fetching placeholder until the first history page,
// and the member's failed messages with their sheet (resend or delete).

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

namespace ql {
class QLChatL10n;
}

namespace ql::sm {

/// The choices of the failed-message sheet, in their order.
enum class QLSheetAction { cancel, resend, delete_ };

/// Shows the failed-message sheet: a title, the resend and delete actions and a separate cancel button.
/// The screens give one; closing the sheet any other way answers cancel.
class QLFailedMessagePresenter {
public:
    virtual ~QLFailedMessagePresenter() = default;
    virtual QCoro::Task<QLSheetAction> showFailedMessageSheet(QString title, QString resend, QString deleteText,
                                                              QString cancel) = 0;
};

/// The screens' sheet presenter; none: the sheet cannot be shown (logged, nothing happens).
extern const Provider<std::shared_ptr<QLFailedMessagePresenter>> qlFailedMessagePresenterProvider;

/// The conversation of one chat channel.
class QLSecureMessagingContentState : public Notifier<QList<ChatViewMessage>>,
                                      public std::enable_shared_from_this<QLSecureMessagingContentState> {
public:
    static QString logTag() { return QStringLiteral("QLSecureMessagingContentState"); }
    static QString deliveredMarkerId() { return QStringLiteral("Last_Delivered_Message"); }
    static QString fetchingText() { return QStringLiteral("Fetching chat history..."); }

    QLSecureMessagingContentState(Ref ref, QString channel);

    /// The delivered marker of a message: a system line sharing its createdAt, metadata {"messageId"}.
    static ChatViewMessage deliveredMarker(const ChatViewMessage& message);
    /// The placeholder shown until the first history page.
    static bool isFetchingPlaceholder(const ChatViewMessage& message);
    /// Newest first; stable, and the marker stays directly before the message it marks.
    static QList<ChatViewMessage> sorted(QList<ChatViewMessage> messages);
    /// `messages` with `message` added where `sorted` would put it (first among messages of its time).
    static QList<ChatViewMessage> withMessage(QList<ChatViewMessage> messages, const ChatViewMessage& message);
    /// True when `a` is newer than `b`: a later millisecond, or in the same one a later timetoken.
    static bool sortByCreatedAt(const ChatViewMessage& a, const ChatViewMessage& b);

    /// `timetoken`: the service's, which orders the texts of one millisecond (0: none).
    QCoro::Task<void> onReceiveTextMessage(QLMessage message, qint64 timetoken = 0);
    /// Texts of a catch-up, oldest first, as `onReceiveTextMessage` one by one would take them, but
    /// shown, and counted unread, in one change each. One entry per text: null when it was taken, else
    /// why not (its sender unknown, no content).
    QCoro::Task<QList<std::exception_ptr>> onReceiveTextMessages(QList<QLMessage> messages, QList<qint64> timetokens = {});
    QCoro::Task<void> onReceiveBatchHistory(QList<ChatViewMessage> page);
    QCoro::Task<void> onReceiveChatInvitation(QLMessage message);
    QCoro::Task<void> onReceiveJoinOrLeaveMessage(QLMessage message);
    QCoro::Task<void> onReceiveNameChange(QLMessage message, QString newName);

    /// Shows the text at once as sending, publishes it, then sent (with the chat push) or error;
    /// a failure is logged ("sendMessage"), never passed on.
    QCoro::Task<void> sendMessage(QString text);
    /// Sends a failed message again under a new createdAt: delivered or error; no push.
    QCoro::Task<void> resendMessage(ChatViewMessage message);
    /// Removes a shown message and its stored copy (stored only in state error).
    QCoro::Task<void> deleteMessage(ChatViewMessage message);
    /// A failed message's sheet: resend, delete or cancel. Other messages: nothing.
    QCoro::Task<void> showActionSheetForErrorMessage(ChatViewMessage message);
    /// Replaces the message of the same id, re-sorts, recomputes the failed messages and publishes.
    void updateStateWith(const ChatViewMessage& message);
    void removeFetchingBatchHistoryMessage();
    /// Completes once the member's download receipts queued so far have been published or have failed
    /// (a published one is kept in the cache as the member's receipt).
    QCoro::Task<void> downloadReceiptsSettled();
    void removeLastDeliveryMessage();

    const QString& channel() const { return m_channel; }
    const QList<ChatViewMessage>& failedMessages() const { return m_failed; }
    bool historyReceived() const { return m_historyReceived; }

private:
    QList<ChatViewMessage> build();
    bool holds(const QString& id) const;
    bool receiptsOn() const;
    std::shared_ptr<const QLChatL10n> texts() const;
    QCoro::Task<rest::QLContact> senderOf(QString contactId);
    /// Queues the member's download receipt of a message; the queue goes out after the event-loop turn.
    void sendDownloadReceipt(const QString& messageId, const QString& contactId);
    QCoro::Task<void> sendQueuedDownloadReceipts();
    void prependSystemLine(const QString& id, qint64 createdAt, const QString& text);

    Ref m_ref;
    QString m_channel;
    bool m_historyReceived = false;
    QList<ChatViewMessage> m_failed;
    /// The messages this state sent the member's download receipt for (the member's own receipt
    /// coming back is not stored, so the store cannot tell).
    QSet<QString> m_downloadReceiptsSent;
    /// Most message ids one download receipt carries.
    static constexpr qsizetype kReceiptIds = 100;
    QStringList m_receiptQueue;
    QString m_receiptContactId;
    bool m_receiptsScheduled = false;
    SingleFlight<void> m_receipts;
};

extern const NotifierProviderFamily<QLSecureMessagingContentState, QString> QLSecureMessagingContentStateFamily;

/// Drops every conversation state (sign-out).
void invalidateContentStates(const Ref& ref);

} // namespace ql::sm
