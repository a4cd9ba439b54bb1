#pragma once

// A person as the chat views show them: the member, a participant, a message's author.

#include "kernel/json/record.h"
#include "ql_rest_api/models/database/ql_contact.h"

#include <QList>
#include <QString>

#include <optional>

namespace ql::sm {

/// The metadata members the chat views read: "isActive" (left out of the JSON when absent) and
/// "groups" (empty when the user has none).
struct ChatUserMetadata {
    std::optional<bool> isActive;
    QList<QString> groups;
    QL_RECORD(ChatUserMetadata);
};

/// A chat view user: id, names and metadata. Equal when all of them are equal.
struct ChatUser {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    ChatUserMetadata metadata;
    QL_RECORD(ChatUser);
};

/// A contact as a chat view user: its id and names, metadata {"isActive", "groups"}.
ChatUser userUiType(const rest::QLContact& contact);

} // namespace ql::sm
