/*
 * Defines the JSON form of the cached chat records and derives the few values that are computed
 * rather than stored. The incident id and the push channel are worked out from the server's entry
 * on each call, so they follow a change of that entry made in place.
 */
#include "ql_secure_messaging/models/ql_conversation.h"

#include "kernel/json/record_impl.h"

namespace ql::sm {

QL_RECORD_DEFINE(QLConversation, required("dto", &QLConversation::dto),
                 optional("symmetricKey", &QLConversation::symmetricKey).secret(),
                 withDefault("mutedNotifications", &QLConversation::mutedNotifications, false),
                 withDefault("organizationId", &QLConversation::organizationId, {}),
                 withDefault("accountId", &QLConversation::accountId, {}),
                 withDefault("hasBeenClosed", &QLConversation::hasBeenClosed, false));

// The chat type alone decides; the first four characters are dropped without being compared. For
// an incident chat "ibc_42" gives "42", and a context string of four characters or fewer gives an
// empty id.
QString QLConversation::incidentId() const
{
    return dto.chatType == rest::QLChatType::incident ? dto.contextString.mid(4) : QString();
}

QString QLConversation::pushChannel() const
{
    return dto.channel + QStringLiteral("-push");
}

QL_RECORD_DEFINE(QLMessage, required("payload", &QLMessage::payload), optional("createdAt", &QLMessage::createdAt),
                 required("state", &QLMessage::state), required("channel", &QLMessage::channel));

QL_RECORD_DEFINE(QLChatOrgSettings, required("organizationId", &QLChatOrgSettings::organizationId),
                 required("organizationName", &QLChatOrgSettings::organizationName),
                 optional("enableIncidentChat", &QLChatOrgSettings::enableIncidentChat),
                 optional("enableDirectoryChat", &QLChatOrgSettings::enableDirectoryChat),
                 optional("enableSecureChat", &QLChatOrgSettings::enableSecureChat),
                 optional("enableVideoChat", &QLChatOrgSettings::enableVideoChat),
                 optional("enableChatReceipt", &QLChatOrgSettings::enableChatReceipt));

// The numeric id becomes decimal text, the form the stored record uses. The switches are matched
// by position and have like types, so two of them swapped would still compile and silently
// exchange their meaning.
QLChatOrgSettings QLChatOrgSettings::fromOrganizationSettings(const rest::QLOrganizationSettingsDto& settings)
{
    return {QString::number(settings.organizationId),
            settings.organizationName,
            settings.enableIncidentChat,
            settings.enableDirectoryChat,
            settings.enableSecureChat,
            settings.enableVideoChat,
            settings.enableChatReceipt};
}

} // namespace ql::sm
