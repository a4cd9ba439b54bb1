#pragma once

// Who received and who read one sent message (receipts), and who is typing in one chat. Both are fed
// from the chat's utility channel; the receipts also from the server.

#include "kernel/async/debouncer.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/models/ql_chat_user.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>

namespace ql::sm {

/// The receipts of one message. A receipt equals another of the same message and contact whatever its
/// times, so a list compares its times too: a contact's read after its download is a change its
/// watchers are told of.
class ReceiptList : public QList<rest::QLMessageReceiptDto> {
public:
    using QList<rest::QLMessageReceiptDto>::QList;
    ReceiptList() = default;
    ReceiptList(QList<rest::QLMessageReceiptDto> receipts) : QList<rest::QLMessageReceiptDto>(std::move(receipts)) {}

    friend bool operator==(const ReceiptList& a, const ReceiptList& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!(a[i] == b[i]) || a[i].downloadedAt != b[i].downloadedAt || a[i].readAt != b[i].readAt)
                return false;
        }
        return true;
    }
    friend bool operator!=(const ReceiptList& a, const ReceiptList& b) { return !(a == b); }
};

/// One message of one chat as the member sees it: the utility handler and the screens build the same
/// key for the same message. Equal when all parts are equal (the user by value).
struct QLReceiptsKey {
    QString channel;
    QString messageId;
    ChatUser user;

    friend bool operator==(const QLReceiptsKey& a, const QLReceiptsKey& b);
    friend bool operator<(const QLReceiptsKey& a, const QLReceiptsKey& b);
};

/// The receipts of one message, one per contact, never the member's own.
class QLSecureMessagingReceiptsState : public Notifier<AsyncValue<ReceiptList>>,
                                       public std::enable_shared_from_this<QLSecureMessagingReceiptsState> {
public:
    QLSecureMessagingReceiptsState(Ref ref, QLReceiptsKey key);

    /// The server's receipts (the cache's when offline, none on another failure) merged into the value.
    QCoro::Task<ReceiptList> build();
    /// Applies a receipt record for `messageId`: sets its time to the envelope's timetoken, publishes,
    /// then stores the receipt and waits for the write.
    QCoro::Task<void> onReceiveReceiptPayload(BaseMessage envelope, QString messageId);

    const QLReceiptsKey& key() const { return m_key; }

private:
    ReceiptList currentValue() const;

    Ref m_ref;
    QLReceiptsKey m_key;
};

extern const NotifierProviderFamily<QLSecureMessagingReceiptsState, QLReceiptsKey> QLSecureMessagingReceiptsStateFamily;

/// A receipt record for `messageId` of a chat, as the utility channel hands it on. The member's own
/// receipt is ignored before anything is read; a message whose receipts a screen shows has its state
/// updated; any other's receipt is only stored, without asking the server.
QCoro::Task<void> onReceiveReceiptRecord(Ref ref, QString channel, QString messageId, BaseMessage envelope);

/// Receipts with a download time.
int deliveredCount(const ReceiptList& receipts);
/// Receipts with a read time.
int seenCount(const ReceiptList& receipts);

/// How long a peer stays "typing" without a record that ends it: the sender publishes true once per
/// burst and false after three seconds without typing, so a false that never arrives (the peer's app
/// ended, the record was lost) would otherwise keep the line for ever.
inline constexpr std::chrono::milliseconds kTypingTimeout {60'000};

/// The users typing in one chat, in the order they started. Typing records change it, and a user
/// whose typing was not ended by a record leaves it `kTypingTimeout` after it started (app clock).
class QLSecureMessagingTypingState : public Notifier<QList<ChatUser>> {
public:
    QLSecureMessagingTypingState(Ref ref, QString channel);
    ~QLSecureMessagingTypingState() override;

    /// Typing true from a known contact not listed yet adds it; anything else removes the sender.
    QCoro::Task<void> onReceiveTypingPayload(BaseMessage envelope);

private:
    void expire(const QString& contactId);

    Ref m_ref;
    QString m_channel;
    std::map<QString, std::unique_ptr<Debouncer>> m_timeouts;
};

extern const NotifierProviderFamily<QLSecureMessagingTypingState, QString> QLSecureMessagingTypingStateFamily;

/// Discards every receipts and typing state made so far (sign-out).
void invalidateReceiptsAndTypingStates(const Ref& ref);

} // namespace ql::sm
