#pragma once

// How the chat engine and the chat screens name people and show messages: display names with the
// deactivated suffix, initials, invitation lines, one-line previews, the last delivered marker, the
// chat-name check and the relative time label of a chat's last message. No state.

#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_secure_messaging/models/ql_chat_user.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace ql {
class QLChatL10n;
}

namespace ql::sm {

// --- chat view users ---

/// Whether `id` is the member's own; nobody is while no member is known (an unknown sender has an empty id too).
bool isMember(const QString& id, const ChatUser& member);

/// The metadata's "isActive"; false when absent.
bool isActive(const ChatUser& user);
/// The metadata's "groups"; empty when absent.
QList<QString> groups(const ChatUser& user);
/// The id as a decimal integer; -1 when it is not one.
qint64 intId(const ChatUser& user);
/// The upper-cased first characters (as a reader sees them) of the first and the last name (each when
/// not empty), trimmed.
QString nameInitials(const ChatUser& user);
/// First name, a blank and last name (untrimmed); for an inactive user the name isolated (U+2068 …
/// U+2069) and " (deactivated)" after it, so the name's own direction marks stay off the label; the
/// deactivated-user text when both names are empty or blank.
QString fullNameActivated(const ChatUser& user, const QLChatL10n& l10n);

// --- chat contacts ---

/// The contact record's first name, a blank and its last name.
QString fullName(const rest::QLContact& contact);
/// The display name of the contact's chat view user.
QString fullNameActivated(const rest::QLContact& contact, const QLChatL10n& l10n);
/// The contact's id as a decimal integer; -1 when it is not one.
qint64 intId(const rest::QLContact& contact);
/// Replaces the contact record's group names.
void setGroups(rest::QLContact& contact, QList<QString> groups);

/// "You" when the contact is the member, else the contact's display name.
QString contactFullNameOrYou(const QLChatL10n& l10n, const rest::QLContact& contact, const ChatUser& me);

/// The invitation line "<inviter> invited <names> to the chat.". `invited` is in the invitation's order;
/// an entry is none for an id the cache does not know, which is named as a deactivated user.
QString invitedString(const QList<std::optional<rest::QLContact>>& invited, const QLChatL10n& l10n,
                      const rest::QLContact& inviter, const ChatUser& me);

// --- chat view messages ---

/// The characters of a text a one-line preview keeps: a line shows far fewer, and laying out a whole
/// long text (up to a megabyte) only to cut it costs a frame.
inline constexpr qsizetype kPreviewCharacters = 300;
/// The start of a text for a one-line preview: at most `kPreviewCharacters`, with an ellipsis when cut.
QString previewStart(const QString& text);

/// Texts from a server or peer (group names) joined by ", ", each isolated so that none reorders the
/// others or the separators.
QString joinIsolated(const QList<QString>& texts);

/// The one-line text of a message: a system line's text, or "<author>: <text>" for a text message
/// ("You" for the member; the text's start only, `previewStart`). Throws StateError ("Handle <kind>") for any other kind.
QString textContentWithName(const ChatViewMessage& message, const QLChatL10n& l10n, const ChatUser& me);
/// The first message that is neither the last delivered marker nor failed.
std::optional<ChatViewMessage> getFirstContentMessage(const QList<ChatViewMessage>& messages);
/// The last delivered marker for `message`: same time, empty text, metadata {"messageId": its id}.
ChatViewMessage delivered(const ChatViewMessage& message);

// --- forms and labels ---

/// None for a valid chat name (blanks only are valid); the chat-name error text for none or empty.
std::optional<QString> validateChatName(const std::optional<QString>& name, const QLChatL10n& l10n);

/// Whether `time` falls on the local calendar date of `reference` minus 24 hours.
bool isYesterday(const QDateTime& time, const QDateTime& reference);
/// Whether `time` falls on the local calendar date of `reference` plus 24 hours.
bool isTomorrow(const QDateTime& time, const QDateTime& reference);

/// The label of a chat's last message at `time`, seen at `now`: the time of day ("h:mm a") today,
/// "Yesterday"/"Tomorrow", the weekday ("EEEE") within a week, else the date ("M/d/yyyy"). Local time,
/// patterns of `locale`.
QString formatComparing(const QDateTime& now, const QDateTime& time, const QLChatL10n& l10n, const QLocale& locale = QLocale());

} // namespace ql::sm
