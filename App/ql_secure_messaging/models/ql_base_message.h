#pragma once

// A message as a subscription or a history page delivers it, the getters on its payload, and the
// conversions between publish/subscribe timetokens and times.

#include "kernel/json/json.h"
#include "ql_secure_messaging/models/ql_pubnub_message.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QString>

#include <optional>

namespace ql::sm {

/// One received message: the channel it arrived on, its payload as parsed JSON and its publish
/// timetoken (100 ns units since the epoch).
struct BaseMessage {
    QString channel;
    json::Json payload;
    qint64 timetoken = 0;
};

/// Getters on a received message's payload, read as a JSON object (any other payload has no members).
namespace BaseMessageX {
/// "contactId": an integer as its decimal text, a text as it is; anything else none.
std::optional<QString> contactId(const BaseMessage& message);
std::optional<QString> type(const BaseMessage& message);
std::optional<bool> typing(const BaseMessage& message);
std::optional<QString> title(const BaseMessage& message);
std::optional<QString> contextString(const BaseMessage& message);
std::optional<QString> callerDisplayName(const BaseMessage& message);
std::optional<QString> nonce(const BaseMessage& message);
std::optional<QString> cipherText(const BaseMessage& message);
/// Both "ciphertext" and "nonce" are present.
bool isEncrypted(const BaseMessage& message);
/// "type" is "DOWNLOAD_RECEIPT" or "READ_RECEIPT".
bool isReceiptType(const BaseMessage& message);
/// The payload as a receipt record; none when it does not read as one.
std::optional<QLPubNubReceiptPayload> receiptPayload(const BaseMessage& message);
} // namespace BaseMessageX

/// Whether a payload is an encrypted envelope: an object with both "ciphertext" and "nonce".
bool isEncryptedPayload(const json::Json& payload);

/// Timetokens: integers of 100 ns units since the epoch.
namespace Timetoken {
/// The received time in whole microseconds: the timetoken divided by 10 as a double, rounded.
qint64 toMicros(qint64 timetoken);
/// A message's createdAt: the received time's milliseconds, the sub-millisecond rest dropped.
qint64 toCreatedAt(qint64 timetoken);
/// The received time as a date-time (UTC, to the millisecond).
QDateTime toDateTime(qint64 timetoken);
/// The timetoken of a time given in microseconds since the epoch.
qint64 fromMicros(qint64 micros);
/// The timetoken of a date-time.
qint64 fromDateTime(const QDateTime& time);
} // namespace Timetoken

} // namespace ql::sm
