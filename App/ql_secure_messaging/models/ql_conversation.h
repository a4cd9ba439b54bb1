#pragma once

// The chat cache's own records: a conversation, a stored message and the organisation's chat switches.

#include "kernel/json/record.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_secure_messaging/models/ql_pubnub_message.h"

#include <QString>

#include <optional>

namespace ql::sm {

/// A chat as the client keeps it: the server's chat list entry, the chat key (Base64), the mute flag,
/// the organisation and the account that joined, and whether the chat's incident was closed. The cache
/// holds conversations by pointer and changes them in place, so holders see the changes.
struct QLConversation {
    rest::QLChatInfoDto dto;
    std::optional<QString> symmetricKey;
    bool mutedNotifications = false;
    QString organizationId;
    QString accountId;
    bool hasBeenClosed = false;
    QL_RECORD(QLConversation);

    /// For an incident chat the context string without its "ibc_" prefix; empty for other chats.
    QString incidentId() const;
    /// The chat's push channel: its channel followed by "-push".
    QString pushChannel() const;
};

/// A chat message as stored: the wire record, its creation time (ms since the epoch), state and channel.
struct QLMessage {
    QLPubNubMessage payload;
    std::optional<qint64> createdAt;
    QLPubNubMessageState state = QLPubNubMessageState::sending;
    QString channel;
    QL_RECORD(QLMessage);
};

/// The organisation's chat switches, as stored in the chat cache.
struct QLChatOrgSettings {
    QString organizationId;
    QString organizationName;
    std::optional<bool> enableIncidentChat;
    std::optional<bool> enableDirectoryChat;
    std::optional<bool> enableSecureChat;
    std::optional<bool> enableVideoChat;
    std::optional<bool> enableChatReceipt;
    QL_RECORD(QLChatOrgSettings);

    static QLChatOrgSettings fromOrganizationSettings(const rest::QLOrganizationSettingsDto& settings);
};

} // namespace ql::sm
