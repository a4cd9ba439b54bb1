#pragma once

// Request bodies of the secure-chat API.

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_chat_enums.h"

namespace ql::rest {

/// Body of joining a chat.
struct QLJoinChatBody {
    QString channelName;
    QString deviceId;
    QString publicKey;
    QL_RECORD(QLJoinChatBody);
};

/// Body of the chat device registration.
struct QLRegisterChatDeviceBody {
    QString deviceId;
    QString description;
    QString publicKey;
    QL_RECORD(QLRegisterChatDeviceBody);
};

/// Body of the unread summary.
struct QLUnreadMessagesBody {
    QList<QString> chatContextStrings;
    QL_RECORD(QLUnreadMessagesBody);
};

/// Body of creating a directory chat, and the reply of that call and of an invitation change.
struct QLCreateChatInvite {
    json::OrderedSet<qint64> contactIds {};
    QString displayName {};
    QLChatType chatType = QLChatType::directory;
    std::optional<QString> contextString {};
    QL_RECORD(QLCreateChatInvite);
};

/// Body and reply of renaming a chat.
struct QLPatchChatName {
    std::optional<qint64> organizationId {};
    QString channelName {};
    std::optional<QLChatType> chatType {};
    std::optional<QLChatStatus> chatStatus {};
    std::optional<QString> contextString {};
    std::optional<bool> invitationOnly {};
    QL_RECORD(QLPatchChatName);
};

} // namespace ql::rest
