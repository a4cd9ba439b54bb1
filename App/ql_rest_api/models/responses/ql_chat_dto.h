#pragma once

// Replies of the secure-chat API. Members holding keys or tokens are masked in the text forms.

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_chat_enums.h"

namespace ql::rest {

/// A key sealed for this device: nonce, sender's public key and the sealed key, all base64.
struct QLCipherDto {
    QString nonce;
    QString publicKey;
    QString secret;
    QL_RECORD(QLCipherDto);
};

/// The second publish/subscribe key set (push-channel registrations).
struct QLDevKeySetDto {
    QString publishKey;
    QString subscribeKey;
    QL_RECORD(QLDevKeySetDto);
};

/// Publish/subscribe access of the chat device or of one chat.
struct QLPubNubInfoDto {
    QString authKey;
    QString channel;
    QString publishKey;
    QString subscribeKey;
    QLDevKeySetDto devKeySet;
    QL_RECORD(QLPubNubInfoDto);
};

/// Reply of the chat device registration; also kept in the chat cache.
struct QLRegisterChatDeviceDto {
    QString contactId;
    QString authKey;
    QString deviceId;
    QString description;
    std::optional<QLCipherDto> cipher;
    std::optional<QLPubNubInfoDto> pubNub;
    QL_RECORD(QLRegisterChatDeviceDto);
};

/// Reply of joining a chat.
struct QLJoinChatDto {
    QString channelName;
    QString contextString;
    QLChatType chatType = QLChatType::incident;
    QLCipherDto cipher;
    QList<qint64> contactIds;
    QList<qint64> invitedContactIds;
    QLPubNubInfoDto pubNub;
    std::optional<QString> symmetricKey;
    QL_RECORD(QLJoinChatDto);
};

/// One chat of the chat list, and the chat part of a stored conversation. Built in code with
/// designated initialisers: channel, channelName, chatType and contextString, the rest as needed.
struct QLChatInfoDto {
    QString channel {};
    QString contextString {};
    QString channelName {};
    std::optional<QLChatStatus> chatStatus {};
    QLChatType chatType = QLChatType::incident;
    std::optional<qint64> joinedAt {};
    std::optional<qint64> invitedAt {};
    /// A publish/subscribe time token (17 digits of 100 ns units): kept exact, never as a double.
    std::optional<json::Number> lastMessageTimestamp {};
    std::optional<QLCipherDto> cipher {};
    QList<qint64> invitedContactIds {};
    QL_RECORD(QLChatInfoDto);
};

/// The unread state of one chat.
struct QLUnreadMessageDto {
    std::optional<qint64> joinedAt;
    json::OrderedSet<QString> unread;
    QString contextString;
    QL_RECORD(QLUnreadMessageDto);
};

/// Delivery and read state of one message for one contact. Equal, and hashed, by message and contact
/// alone, so a set holds one receipt per message and contact.
struct QLMessageReceiptDto {
    QString messageId;
    QString contactId;
    std::optional<json::Number> downloadedAt;
    std::optional<json::Number> readAt;
    QL_RECORD(QLMessageReceiptDto);
};

/// A contact of the organisation's directory.
struct QLContactDto {
    QString id;
    QString firstName;
    QString lastName;
    QList<QString> groupsName;
    bool smUser = false;
    QL_RECORD(QLContactDto);

    /// First name, one blank, last name.
    QString fullName() const { return firstName + u' ' + lastName; }
};

/// One page of the directory.
struct QLContactPageDto {
    QList<QLContactDto> active;
    QList<QLContactDto> inactive;
    qint64 pageSize = 0;
    qint64 totalPageCount = 0;
    qint64 pageNo = 0;
    QDateTime resultTimestamp;
    QL_RECORD(QLContactPageDto);
};

} // namespace ql::rest
