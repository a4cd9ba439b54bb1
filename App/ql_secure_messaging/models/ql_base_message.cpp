/*
 * Reads received payloads without trusting their shape, and converts between timetokens and times.
 * The getters go through two local helpers, which turn a payload that is no object, a missing key
 * or a wrong JSON type into an empty result instead of an exception. The conversions build on each
 * other: a timetoken becomes microseconds, then milliseconds, then a date-time.
 */
#include "ql_secure_messaging/models/ql_base_message.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace ql::sm {

namespace {

// The pointer refers into the message's payload, so it holds only while the message lives and its
// payload is unchanged.
const json::Json* member(const BaseMessage& message, const char* key)
{
    if (!message.payload.is_object())
        return nullptr;
    const auto it = message.payload.find(key);
    return it == message.payload.end() ? nullptr : &*it;
}

std::optional<QString> text(const BaseMessage& message, const char* key)
{
    const json::Json* value = member(message, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

} // namespace

namespace BaseMessageX {

std::optional<QString> contactId(const BaseMessage& message)
{
    // The parser keeps non-negative integers as unsigned, so that case is read as quint64; read as
    // signed, an id above the qint64 maximum would come out negative.
    const json::Json* value = member(message, "contactId");
    if (value && value->is_number_integer())
        return value->is_number_unsigned() ? QString::number(value->get<quint64>()) : QString::number(value->get<qint64>());
    return text(message, "contactId");
}

std::optional<QString> type(const BaseMessage& message)
{
    return text(message, "type");
}

std::optional<bool> typing(const BaseMessage& message)
{
    const json::Json* value = member(message, "typing");
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<QString> title(const BaseMessage& message)
{
    return text(message, "title");
}
std::optional<QString> contextString(const BaseMessage& message)
{
    return text(message, "contextString");
}
std::optional<QString> callerDisplayName(const BaseMessage& message)
{
    return text(message, "callerDisplayName");
}
std::optional<QString> nonce(const BaseMessage& message)
{
    return text(message, "nonce");
}
std::optional<QString> cipherText(const BaseMessage& message)
{
    return text(message, "ciphertext");
}

bool isEncrypted(const BaseMessage& message)
{
    return isEncryptedPayload(message.payload);
}

bool isReceiptType(const BaseMessage& message)
{
    const auto kind = type(message);
    return kind && (*kind == wireValue(QLPubNubReceiptType::downloaded) || *kind == wireValue(QLPubNubReceiptType::read));
}

std::optional<QLPubNubReceiptPayload> receiptPayload(const BaseMessage& message)
{
    // Reading the record throws on a payload that does not fit, and peers can publish such
    // payloads, so the exception ends here as none.
    try {
        return QLPubNubReceiptPayload::fromJson(message.payload);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace BaseMessageX

bool isEncryptedPayload(const json::Json& payload)
{
    return payload.is_object() && payload.contains("ciphertext") && payload.contains("nonce");
}

namespace Timetoken {

qint64 toMicros(qint64 timetoken)
{
    return std::llround(double(timetoken) / 10);
}

// Rounding to microseconds comes first and can carry into the next millisecond: 15000000000019996
// becomes 1500000000002000 µs and then 1500000000002 ms, where plain truncation would give
// 1500000000001.
qint64 toCreatedAt(qint64 timetoken)
{
    return toMicros(timetoken) / 1000;
}

QDateTime toDateTime(qint64 timetoken)
{
    return QDateTime::fromMSecsSinceEpoch(toCreatedAt(timetoken), Qt::UTC);
}

qint64 fromMicros(qint64 micros)
{
    return micros * 10;
}

qint64 fromDateTime(const QDateTime& time)
{
    return fromMicros(time.toMSecsSinceEpoch() * 1000);
}

} // namespace Timetoken

} // namespace ql::sm
