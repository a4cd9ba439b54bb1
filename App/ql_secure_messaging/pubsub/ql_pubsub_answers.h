#pragma once

// The publish/subscribe service's answers read into the client's records: pure readers of the bodies, so
// that the client's loops and requests only send and deliver.

#include "ql_secure_messaging/models/ql_base_message.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace ql::sm {

/// One message a subscription delivers: channel, payload and timetoken, the publisher's user id ("i")
/// and, when the message could not be read, the error.
struct QLPubSubEnvelope {
    BaseMessage message;
    std::optional<QString> publisher;
    std::exception_ptr error;
};

/// One page of a channel's history, oldest first, with each message's publisher.
struct QLPubSubHistoryPage {
    QList<QLPubSubEnvelope> messages;
};

/// A subscribe (long poll) answer: the next timetoken, the region ("" when none) and the messages in
/// the answer's order; a message without its publish timetoken carries its error.
struct QLSubscribeAnswer {
    qint64 timetoken = 0;
    QString region;
    QList<QLPubSubEnvelope> messages;
};

/// Reads a subscribe answer; throws ql::FormatException when it is not JSON or has no timetoken.
QLSubscribeAnswer readSubscribeAnswer(QByteArrayView body);

/// The timetoken of a publish answer ([1, "Sent", "<timetoken>"]); none when unreadable.
std::optional<qint64> readPublishAnswer(QByteArrayView body);

/// Reads a history answer for `channel`, oldest first; an answer without the channel's list is an
/// empty page. Throws ql::FormatException when it is not JSON or a message has no timetoken.
QLPubSubHistoryPage readHistoryAnswer(QByteArrayView body, const QString& channel);

/// The service's error text of a refused request ("message", "error_message" or the second element of
/// an array), or "HTTP <status>".
QString readErrorText(int status, QByteArrayView body);

/// The channels a refusal names ({"payload": {"channels": […]}} of a 403 answer); empty when none.
QStringList readRefusedChannels(QByteArrayView body);

} // namespace ql::sm
