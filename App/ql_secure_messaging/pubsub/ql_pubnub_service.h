#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_client.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPromise>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace ql::sm {

class QLReceiptsReadBack;

/// What the publish/subscribe client hands on to the chat states and the facade: chat content,
/// participants, last message times, receipts, typing, away indicators, the chat list, history paging,
/// joining and contact details. The parts that keep that state implement it.
class QLPubSubChatState {
public:
    virtual ~QLPubSubChatState() = default;

    /// The chat's last message time; none when it has none.
    virtual std::optional<QDateTime> lastMessageTimestamp(const QString& channel) = 0;
    virtual void updateLastTimestamp(const QString& channel, const QLMessage& message) = 0;

    virtual QCoro::Task<void> onReceiveJoinOrLeaveMessage(QString channel, QLMessage message) = 0;
    /// `timetoken`: the service's, which orders the texts of one millisecond (0: none).
    virtual QCoro::Task<void> onReceiveTextMessage(QString channel, QLMessage message, qint64 timetoken = 0) = 0;
    /// Completes once the member's download receipts queued for the chat have gone out or failed.
    virtual QCoro::Task<void> downloadReceiptsSettled(QString channel)
    {
        Q_UNUSED(channel);
        co_return;
    }
    /// Texts of a catch-up, oldest first; one entry per text: null when taken, else its failure. By
    /// default one by one.
    virtual QCoro::Task<QList<std::exception_ptr>> onReceiveTextMessages(QString channel, QList<QLMessage> messages,
                                                                         QList<qint64> timetokens = {})
    {
        QList<std::exception_ptr> failures;
        for (qsizetype i = 0; i < messages.size(); ++i) {
            failures.append(nullptr);
            try {
                co_await onReceiveTextMessage(channel, std::move(messages[i]), timetokens.value(i));
            } catch (...) {
                failures.last() = std::current_exception();
            }
        }
        co_return failures;
    }
    virtual QCoro::Task<void> onReceiveChatInvitation(QString channel, QLMessage message) = 0;
    virtual QCoro::Task<void> onReceiveNameChange(QString channel, QLMessage message, QString newName) = 0;
    virtual QCoro::Task<void> onReceiveJoinMessage(QString channel, QLMessage message) = 0;
    virtual QCoro::Task<void> onReceiveLeaveMessage(QString channel, QLMessage message) = 0;

    virtual QCoro::Task<void> onReceiveTypingPayload(QString chatChannel, BaseMessage envelope) = 0;
    virtual QCoro::Task<void> onReceiveReceiptPayload(QString chatChannel, QString messageId, BaseMessage envelope) = 0;
    /// The away indicator of a contact is to be rebuilt.
    virtual void invalidateUserAwayState(const QString& contactId) = 0;

    /// Joins a chat (the facade's `joinChat`).
    virtual QCoro::Task<QLConversation> joinChat(QString title, QString contextString) = 0;
    /// A contact fetched from the server (the facade's `getChatContactDetail`); none when unknown.
    virtual QCoro::Task<std::optional<rest::QLContact>> getChatContactDetail(QString contactId) = 0;
    /// Adds a joined chat to the chat list.
    virtual QCoro::Task<void> addChat(QLConversation conversation) = 0;
    /// The history pager's first page of a channel; none when the pager has fetched before.
    virtual QCoro::Task<std::optional<QList<QLMessage>>> firstHistoryPage(QString channel) = 0;
    /// A history page of a chat as chat view messages, for its conversation; by default nothing.
    virtual QCoro::Task<void> onReceiveBatchHistory(QString channel, QList<ChatViewMessage> messages)
    {
        Q_UNUSED(channel);
        Q_UNUSED(messages);
        co_return;
    }
};

/// The chat states' side: by default the facade (joining, contacts), the chat list and the last message
/// times; the parts not kept by those states do nothing.
extern const Provider<std::shared_ptr<QLPubSubChatState>> qlPubSubChatStateProvider;

/// A text message as the conversation made it: its id (a version 4 UUID), text and creation time (ms).
struct QLOutgoingText {
    QString id;
    QString text;
    qint64 createdAt = 0;
};

/// A publish that could not even be tried (no contact id, no channel).
class QLPublishException : public Exception {
public:
    explicit QLPublishException(const QString& message) : Exception(message.toStdString()) {}
};

/// Secure messaging's client of the publish/subscribe service: subscribes the organisation channel and
/// every chat (with its utility channel, and the push channels of unmuted chats while a push token is
/// registered), hands what arrives to the chat states, catches a chat up after a resume, and publishes
/// text messages, receipts, typing, away status and chat push payloads. One for the process.
class QLPubNubService {
public:
    static QString logTag() { return QStringLiteral("QLPubNubService"); }
    static constexpr int kResumePageSize = 10;

    explicit QLPubNubService(Ref ref);
    ~QLPubNubService();
    QLPubNubService(const QLPubNubService&) = delete;
    QLPubNubService& operator=(const QLPubNubService&) = delete;

    QCoro::Task<void> subscribeAll();
    void unsubscribeAll();
    /// Ends the chat session of an account that signs out: every subscription, the push channels'
    /// registration and the typing flag, so the next account starts afresh; the session's operations
    /// under way (catch-ups, handlers, publishes) stop at their next resumption, and its clients are
    /// closed (no request of theirs goes out any more).
    void endSession();
    QCoro::Task<std::optional<QString>> subscribeOrgChannel();
    QCoro::Task<void> subscribeChatChannel(QString channel, bool fromResume = false);
    /// Subscribes the chats of a listing; with `catchUp` each catches up on what the member has not
    /// received, as on a resume (a start hidden in the tray has none).
    QCoro::Task<void> subscribe(QStringList channels, bool catchUp = false);
    void unsubscribeChannel(const QString& channel);
    QCoro::Task<std::optional<QLConversation>> joinFetchHistoryAndSetupSubscription(QString title, QString contextString);
    QCoro::Task<QList<QLMessage>> getChannelHistory(QString channel);

    QCoro::Task<void> handleMessageChannel(QString channel, QLMessage message);
    QCoro::Task<void> handleMessageEnvelopeChannel(QLPubSubEnvelope envelope);
    QCoro::Task<void> handleUtilityEnvelopeChannel(QLPubSubEnvelope envelope);

    /// Seals, stores and publishes; then the sender's own download and read receipts. A failed publish
    /// leaves the message in state "error" and reaches the caller.
    QCoro::Task<void> sendTextMessage(QString channel, QLOutgoingText message);
    /// The chat push payload announced with `newSecureMessage` (the chat text of the member's language),
    /// on the chat's push channel. Never fails.
    QCoro::Task<void> sendChannelNotification(QString newSecureMessage, QString channel);
    QCoro::Task<qint64> sendReceipt(QString channel, QLPubNubReceiptPayload receipt);
    QCoro::Task<QList<qint64>> sendDownloadReceipt(QString channel, QStringList messageIds, QString contactId);
    QCoro::Task<QList<qint64>> sendReadReceipt(QString channel, QStringList messageIds, QString contactId);
    /// Publishes the typing flag when it differs from the last one published (one flag for all chats);
    /// none when nothing was published. The flag counts as sent only once its publish succeeded.
    QCoro::Task<std::optional<qint64>> sendTypingIndicator(bool typing, QString channel);
    /// The away metadata, then the sealed away record on the organisation channel.
    QCoro::Task<qint64> sendAwayPayload(bool awayEnabled, std::optional<QString> awayText);

    QCoro::Task<QMap<QString, QString>> encryptMessage(QString channel, QLPubNubMessage message);
    QCoro::Task<QLPubNubMessage> decryptMessage(BaseMessage envelope, QString channel);

    /// Registers (unmute) or removes (mute, leave) the chat's push channel for the stored push token, and
    /// listens to it, or no longer, for other members' chat pushes.
    QCoro::Task<void> addChatPushChannel(QLConversation conversation);
    QCoro::Task<void> removeChatPushChannel(QLConversation conversation);

    /// The channels in the subscriptions map.
    QStringList subscribedChannels() const { return m_subscriptions.keys(); }
    /// The chats whose channels the service refused since they were last listed or joined.
    QSet<QString> refusedChats() const { return m_refusedChats; }
    /// The push channels listened to for incoming chat pushes.
    QStringList pushChannels() const { return m_pushChannels; }
    bool lastTypingSent() const { return m_lastTypingSent; }

private:
    void onOrganizationEnvelope(const QLPubSubEnvelope& envelope);
    QCoro::Task<void> handleOrganizationEnvelope(QLPubSubEnvelope envelope);
    void onChatEnvelope(const QString& channel, const QLPubSubEnvelope& envelope);
    /// Hands the queued chat envelopes on, `kChatEnvelopeBudgetMs` of them per turn of the event loop.
    void scheduleChatEnvelopes();
    void onPushEnvelope(const QLPubSubEnvelope& envelope);
    /// Where a catch-up begins: after the member's catch-up point, or, without one, from a page whose texts
    /// were all received (`after` none). `receiptsUnknown`: the device may lack the member's receipts
    /// after it (a point kept over a sign-out, or none), which are then read back from the service.
    struct CatchUpStart {
        std::optional<qint64> after;
        bool receiptsUnknown = false;
    };
    CatchUpStart catchUpStart(const QString& channel) const;
    /// Hands on, each once and oldest first, the chat's records from `from` up to where the
    /// subscription's live stream starts (a record stored and receipted already is not handed on again);
    /// one log line for the whole catch-up. The chat's catch-up point moves after each batch whose texts
    /// all got the member's download receipt, and is in step at the live stream's start once all did.
    QCoro::Task<void> catchUp(QString channel, std::shared_ptr<QLPubSubSubscription> subscription, CatchUpStart from);
    /// Whether every text of `ids` has the member's download receipt, once the receipts queued for
    /// them have gone out.
    QCoro::Task<bool> batchReceipted(QString channel, QStringList ids);
    /// Completes once no catch-up of the chat is reading the member's receipts back from the service.
    QCoro::Task<void> ownReceiptsReadBack(QString channel);
    /// Lets every receipt waiting for a read-back go (the session ended).
    void finishReadBacks();
    static bool movesLastMessageTime(QLPubNubMessageType type);
    static QLMessage receivedMessage(QLPubNubMessage record, qint64 timetoken, QString channel);
    /// `handleMessageChannel`, with its debug line for each record only when `logEach`.
    QCoro::Task<void> handleMessage(QString channel, QLMessage message, bool logEach, qint64 timetoken = 0);
    /// A caught-up record handed on alone: its failure, or null.
    QCoro::Task<QList<std::exception_ptr>> handleCaughtUp(QString channel, QLMessage message, qint64 timetoken);
    /// Caught-up texts, oldest first, handed on together, so the chat's states change once for them, not
    /// once for each: one entry per text, its failure or null.
    QCoro::Task<QList<std::exception_ptr>> handleCaughtUpTexts(QString channel, QList<QLMessage> texts, QList<qint64> timetokens);
    QCoro::Task<QList<qint64>> sendReceipts(QString channel, QLPubNubReceiptType type, QStringList messageIds, QString contactId);
    /// False, with a warning, when a record that names its sender does not come from that sender.
    bool fromItsSender(const QString& kind, const QString& contactId, const QLPubSubEnvelope& envelope) const;
    /// Listens to the push channels of the unmuted cached chats (none: stops listening).
    void listenToPushChannels(QStringList channels);
    QStringList unmutedPushChannels() const;
    /// The push channels of the unmuted cached chats among `channels`.
    QStringList unmutedPushChannels(const QStringList& channels) const;
    /// Push registration changes reach the service one at a time, in the order asked, so that a listing's
    /// registration and a mute's removal never cross on the way. Resumes when the caller's turn comes; the
    /// turn ends when the returned holder goes.
    QCoro::Task<std::shared_ptr<QPromise<void>>> pushTurn();
    /// Registers `channels` for the push token; channels the service refuses are left out and the rest
    /// registered. The channels registered.
    QCoro::Task<QStringList> registerPushChannels(QString token, QStringList channels);
    /// The service no longer lets the member read the chat: its subscription and push channel go, and
    /// it is not subscribed again until a listing or a join names it.
    void chatRefused(const QString& channel);

    Ref m_ref;
    QMap<QString, std::shared_ptr<QLPubSubSubscription>> m_subscriptions;
    bool m_lastTypingSent = false;
    std::optional<bool> m_typingInFlight;
    std::shared_ptr<QLPubSubSubscription> m_pushSubscription;
    QStringList m_pushChannels;
    bool m_pushRegistered = false;
    /// Ends when the last push registration change asked for has ended.
    QFuture<void> m_pushTail;
    QSet<QString> m_refusedChats;
    /// False once the service is gone or the session its holders began in has ended.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QQueue<QLPubSubEnvelope> m_pendingChatEnvelopes;
    /// The chats whose catch-up reads the member's receipts back: their download receipts wait for it.
    QHash<QString, std::shared_ptr<QLReceiptsReadBack>> m_readingBack;
    static constexpr qint64 kChatEnvelopeBudgetMs = 8;
    /// Caught-up records opened and handed on together.
    static constexpr qsizetype kCatchUpBatch = 100;
};

extern const Provider<std::shared_ptr<QLPubNubService>> qlPubNubServiceProvider;

} // namespace ql::sm
