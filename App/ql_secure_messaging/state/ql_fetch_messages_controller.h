#pragma once

// Paging backwards through one channel's publish/subscribe history: a chat's pages become chat view
// messages (stored, and handed to the conversation), the organisation channel's history is read whole.

#include "kernel/providers/provider.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_client.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {
class QLChatL10n;
}

namespace ql::sm {

/// Where paging stands: end reached (a short page came back), the cursor (none before the first page),
/// the oldest timetoken fetched and every message fetched so far, in fetch order.
struct QLHistoryPaging {
    bool endReached = false;
    std::optional<qint64> cursor;
    std::optional<qint64> oldestTimetoken;
    QList<BaseMessage> fetched;

    bool hasMore() const { return !endReached && cursor.value_or(1) != 0; }
};

/// What one `getMore` page gave: the chat view messages and the stored messages.
struct QLHistoryPage {
    QList<ChatViewMessage> view;
    QList<QLMessage> stored;
};

/// The history of one channel on the current publish/subscribe client; starts over when the client is
/// rebuilt. One per channel, on the UI thread.
class QLFetchMessagesController : public Notifier<QLHistoryPaging>,
                                  public std::enable_shared_from_this<QLFetchMessagesController> {
public:
    static QString logTag() { return QStringLiteral("QLFetchMessagesController"); }
    static constexpr int kPageSize = 15;

    QLFetchMessagesController(Ref ref, QString channel, std::shared_ptr<QLPubSubClient> client);

    /// The next older page as chat view messages, stored and handed to the conversation; empty when
    /// nothing more remains or the page failed ("getMore" logged). Never fails.
    QCoro::Task<QList<ChatViewMessage>> getMore();
    /// `getMore` with the page's stored messages too.
    QCoro::Task<QLHistoryPage> getMorePage();
    /// Every remaining page, all read as `delivered` messages; then the paging forgets cursor and
    /// messages (the end stays reached). Failures reach the caller.
    QCoro::Task<QList<QLMessage>> getAll();
    /// More pages remain and nothing was fetched yet.
    bool isEmpty() const { return state().hasMore() && state().fetched.isEmpty(); }
    const QString& channel() const { return m_channel; }

private:
    /// Fetches the next page (newest first) and advances the paging.
    QCoro::Task<QList<QLPubSubEnvelope>> fetchPage();
    QCoro::Task<std::optional<ChatViewMessage>> viewMessageOf(const QLMessage& message, const QLChatL10n& texts,
                                                              const ChatUser& member);

    Ref m_ref;
    QString m_channel;
    std::shared_ptr<QLPubSubClient> m_client;
};

extern const NotifierProviderFamily<QLFetchMessagesController, QString> QLFetchMessagesControllerFamily;

/// The channels whose controllers exist, so that sign-out can invalidate them.
void invalidateFetchMessagesControllers(const Ref& ref);

} // namespace ql::sm
