/*
 * Defines the records that chat clients exchange over publish/subscribe, and converts their enums
 * to and from wire text. The factories for text and away messages give each new message its own
 * random id and fill only the members that belong to its type. Receipts for many messages are cut
 * into several records of limited size.
 */
#include "ql_secure_messaging/models/ql_pubnub_message.h"

#include "kernel/errors.h"
#include "kernel/json/converters.h"
#include "kernel/json/record_impl.h"

#include <QUuid>

namespace ql::sm {

using json::QLIdSerializer;

namespace {

// An unknown text throws instead of falling back to some value, so callers handling text from
// outside must expect ArgumentError. The default-made E only selects the enum's table, whose type
// name goes into the error text.
template<typename E>
E fromWire(const QString& text)
{
    if (const auto value = json::fromWireText<E>(text))
        return *value;
    throw ArgumentError("No " + std::string(jsonEnumTable(E {}).typeName) + " with the wire value \"" + text.toStdString() + '"');
}

// A random UUID needs no coordination between devices; it is written without braces, as 36
// characters.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QString wireValue(QLPubNubMessageType type)
{
    return json::wireText(type);
}
QString wireValue(QLPubNubReceiptType type)
{
    return json::wireText(type);
}
QString wireValue(QLPubNubMessageState state)
{
    return json::wireText(state);
}
QLPubNubMessageType messageTypeFromWire(const QString& text)
{
    return fromWire<QLPubNubMessageType>(text);
}
QLPubNubReceiptType receiptTypeFromWire(const QString& text)
{
    return fromWire<QLPubNubReceiptType>(text);
}
QLPubNubMessageState messageStateFromWire(const QString& text)
{
    return fromWire<QLPubNubMessageState>(text);
}

// The key calls give the wire names that differ from the member names, such as "mime-type" for
// mimeType. Other clients read these names, so renaming a member must leave its wire name as it
// is.
QL_RECORD_DEFINE(QLPubNubMessage, required("id", &QLPubNubMessage::id),
                 required("contactId", &QLPubNubMessage::contactId).via(QLIdSerializer {}),
                 required("type", &QLPubNubMessage::type),
                 optional("fromOs", &QLPubNubMessage::fromOs).key("from_os").omitWhenAbsent(),
                 optional("content", &QLPubNubMessage::content).secret(),
                 optional("preview", &QLPubNubMessage::preview).omitWhenAbsent().secret(),
                 optional("attachmentReady", &QLPubNubMessage::attachmentReady).omitWhenAbsent(),
                 optional("attachmentID", &QLPubNubMessage::attachmentID).omitWhenAbsent(),
                 optional("mimeType", &QLPubNubMessage::mimeType).key("mime-type").omitWhenAbsent(),
                 optional("newName", &QLPubNubMessage::newName).omitWhenAbsent(),
                 optional("oldName", &QLPubNubMessage::oldName).omitWhenAbsent(),
                 optional("awayMessage", &QLPubNubMessage::awayMessage).key("away_message").omitWhenAbsent().secret(),
                 optional("awayEnabled", &QLPubNubMessage::awayEnabled).key("away_enabled").omitWhenAbsent(),
                 optional("contextString", &QLPubNubMessage::contextString).omitWhenAbsent(),
                 optional("invitedIds", &QLPubNubMessage::invitedIds).omitWhenAbsent(),
                 optional("newToChatIds", &QLPubNubMessage::newToChatIds).omitWhenAbsent());

QLPubNubMessage QLPubNubMessage::text(const QString& contactId, const QString& content)
{
    QLPubNubMessage message;
    message.id = newId();
    message.contactId = contactId;
    message.type = QLPubNubMessageType::text;
    message.fromOs = ownOs();
    message.content = content;
    return message;
}

// Neither the sending system nor a content is set here, unlike in a text message; the away text
// and its switch travel in members of their own.
QLPubNubMessage QLPubNubMessage::away(const QString& contactId, const std::optional<QString>& awayMessage, bool enabled)
{
    QLPubNubMessage message;
    message.id = newId();
    message.contactId = contactId;
    message.type = QLPubNubMessageType::awayMessage;
    message.awayMessage = awayMessage;
    message.awayEnabled = enabled;
    return message;
}

QL_RECORD_DEFINE(QLPubNubReceiptPayload, required("type", &QLPubNubReceiptPayload::type),
                 required("contactId", &QLPubNubReceiptPayload::contactId).via(QLIdSerializer {}),
                 required("messageIds", &QLPubNubReceiptPayload::messageIds));

// Cuts the ids into runs of maxIds, keeping their order and any duplicates. With 2 * maxIds + 1
// ids there are three records, the last holding a single id, because mid stops at the end of the
// list. An empty list gives no record at all, so there is nothing to publish.
QList<QLPubNubReceiptPayload> QLPubNubReceiptPayload::split(QLPubNubReceiptType type, const QString& contactId,
                                                            const QList<QString>& messageIds)
{
    QList<QLPubNubReceiptPayload> records;
    for (qsizetype start = 0; start < messageIds.size(); start += maxIds)
        records.append({type, contactId, messageIds.mid(start, maxIds)});
    return records;
}

// The contact id passes through the same serializer as in messages and receipts, so the three
// records agree on its wire form.
QL_RECORD_DEFINE(QLTypingPayload, required("contactId", &QLTypingPayload::contactId).via(QLIdSerializer {}),
                 required("typing", &QLTypingPayload::typing), required("messageIds", &QLTypingPayload::messageIds));

} // namespace ql::sm
