/*
 * Produces the texts a chat shows about people, messages and times: initials, full names,
 * invitation lines, previews and relative dates. Contacts are converted to ChatUser so that both
 * kinds get their labels from one function. Names and message texts are put through `isolated`
 * before they join a longer sentence, which keeps their writing direction from affecting the text
 * around them. The functions keep no state; the viewer, the localised texts and the current time
 * come in as arguments.
 */
#include "ql_secure_messaging/extensions/ql_chat_display.h"

#include "core/utils/icu_date_format.h"
#include "kernel/bidi_text.h"
#include "kernel/errors.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_generated.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace ql::sm {

namespace {

constexpr qint64 kChatDisplayDayMs = 24LL * 60 * 60 * 1000;

qint64 decimalIdOrMinusOne(const QString& id)
{
    bool ok = false;
    // Text that is empty, not fully numeric or too large for 64 bits makes the conversion fail: 42
    // gives 42, 12a gives -1.
    const qint64 value = id.toLongLong(&ok, 10);
    return ok ? value : -1;
}

/// Whether the code point draws nothing: a control, a format character (direction marks and overrides,
/// joiners) or a line or paragraph separator.
bool drawsNothing(char32_t code)
{
    const QChar::Category category = QChar::category(code);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

/// The name's first character as a reader sees it (a letter outside the BMP or with its accents
/// whole, invisible characters before it skipped), upper case.
QString firstLetterUpper(const std::optional<QString>& name)
{
    if (!name)
        return {};
    QStringView rest(*name);
    while (!rest.isEmpty()) {
        const bool pair = rest.size() > 1 && rest.front().isHighSurrogate() && rest.at(1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(rest.front(), rest.at(1)) : rest.front().unicode();
        if (!drawsNothing(code))
            break;
        rest = rest.sliced(pair ? 2 : 1);
    }
    if (rest.isEmpty())
        return {};
    const QString visible = rest.toString();
    // The boundary finder keeps a letter and its combining marks together: e followed by U+0301
    // yields both units, upper-cased as a whole. Without a boundary, one unit is taken.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, visible);
    const qsizetype end = graphemes.toNextBoundary();
    return visible.left(end > 0 ? end : 1).toUpper();
}

} // namespace

bool isMember(const QString& id, const ChatUser& member)
{
    // A member without an id matches nobody, not even an empty `id`.
    return !member.id.isEmpty() && id == member.id;
}

bool isActive(const ChatUser& user)
{
    return user.metadata.isActive.value_or(false);
}

QList<QString> groups(const ChatUser& user)
{
    return user.metadata.groups;
}

qint64 intId(const ChatUser& user)
{
    return decimalIdOrMinusOne(user.id);
}

QString nameInitials(const ChatUser& user)
{
    return (firstLetterUpper(user.firstName) + firstLetterUpper(user.lastName)).trimmed();
}

QString fullNameActivated(const ChatUser& user, const QLChatL10n& l10n)
{
    // The joining space is there even when both names are missing, so the emptiness test has to
    // trim.
    const QString name = user.firstName.value_or(QString()) + u' ' + user.lastName.value_or(QString());
    const bool hasName = !name.trimmed().isEmpty();
    if (hasName && isActive(user))
        return name;
    // The name alone is isolated: an override it leaves open never reaches the label.
    if (hasName)
        return isolated(name) + u' ' + l10n.deactivated();
    return l10n.deactivatedUser();
}

QString fullName(const rest::QLContact& contact)
{
    return contact.dto.fullName();
}

QString fullNameActivated(const rest::QLContact& contact, const QLChatL10n& l10n)
{
    return fullNameActivated(userUiType(contact), l10n);
}

qint64 intId(const rest::QLContact& contact)
{
    return decimalIdOrMinusOne(contact.dto.id);
}

void setGroups(rest::QLContact& contact, QList<QString> groups)
{
    contact.dto.groupsName = std::move(groups);
}

QString contactFullNameOrYou(const QLChatL10n& l10n, const rest::QLContact& contact, const ChatUser& me)
{
    if (contact.dto.id == me.id)
        return l10n.you();
    return fullNameActivated(contact, l10n);
}

QString invitedString(const QList<std::optional<rest::QLContact>>& invited, const QLChatL10n& l10n,
                      const rest::QLContact& inviter, const ChatUser& me)
{
    QList<std::optional<rest::QLContact>> names = invited;
    if (inviter.dto.id == me.id) {
        names.removeIf([&me](const std::optional<rest::QLContact>& contact) { return contact && contact->dto.id == me.id; });
    }

    // The last invitee is named after "and".
    bool lastRemoved = false;
    std::optional<rest::QLContact> last;
    // With three invitees, none of them the viewer or the inviter, the first two are joined by a
    // comma and the third is added through `andAdditionToJoinedMessage`. A single name skips the
    // split.
    if (names.size() >= 2) {
        last = invited.constLast();
        lastRemoved = names.removeOne(last);
    }

    QStringList parts;
    // Unknown entries are tested first, since the later branches dereference the contact. The
    // inviter is skipped when also listed as an invitee.
    for (const std::optional<rest::QLContact>& contact : std::as_const(names)) {
        if (!contact)
            parts << l10n.deactivatedUser();
        else if (contact->dto.id == inviter.dto.id)
            continue;
        else if (contact->dto.id == me.id)
            parts << l10n.you().toLower();
        else if (contact->isActive)
            parts << isolated(contactFullNameOrYou(l10n, *contact, me));
        else
            parts << isolated(fullNameActivated(*contact, l10n));
    }
    QString inviteeNames = parts.join(u", ");
    // An unknown last invitee is named like the other unknown ones rather than dropped.
    if (lastRemoved)
        inviteeNames +=
            u' ' + l10n.andAdditionToJoinedMessage(last ? isolated(fullNameActivated(*last, l10n)) : l10n.deactivatedUser());
    const QString by = inviter.dto.id == me.id ? l10n.you() : isolated(contactFullNameOrYou(l10n, inviter, me));
    return l10n.xInvitedXToTheChat(by, inviteeNames);
}

QString previewStart(const QString& text)
{
    if (text.size() <= kPreviewCharacters)
        return text;
    // Sizes count UTF-16 units. A longer text keeps at most `kPreviewCharacters` of them and gains
    // the ellipsis, so the result can be one unit longer than the limit.
    qsizetype end = kPreviewCharacters;
    // Never half a surrogate pair.
    if (text[end - 1].isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QString joinIsolated(const QList<QString>& texts)
{
    QStringList parts;
    for (const QString& text : texts)
        parts.append(isolated(text));
    return parts.join(u", ");
}

QString textContentWithName(const ChatViewMessage& message, const QLChatL10n& l10n, const ChatUser& me)
{
    // Only system and text messages have such a line; another kind throws, so callers must filter
    // first.
    switch (message.kind) {
    case ChatViewMessageKind::system:
        return message.text;
    case ChatViewMessageKind::text: {
        const QString name = message.author.id == me.id ? l10n.you() : isolated(fullNameActivated(message.author, l10n));
        return name + QStringLiteral(": ") + isolated(previewStart(message.text));
    }
    default:
        throw StateError((QStringLiteral("Handle ") + chatViewMessageKindName(message.kind)).toStdString());
    }
}

std::optional<ChatViewMessage> getFirstContentMessage(const QList<ChatViewMessage>& messages)
{
    for (const ChatViewMessage& message : messages) {
        // Skips the marker entry that `delivered` creates, known by its fixed id, and messages
        // with the error status; the first remaining one in list order is returned.
        if (message.id != QStringView(kLastDeliveredMessageId) && message.status != ChatViewMessageStatus::error)
            return message;
    }
    return std::nullopt;
}

ChatViewMessage delivered(const ChatViewMessage& message)
{
    // The marker has its own fixed id, so the id of the message it stands for travels in the map
    // under messageId.
    return chatSystemMessage(message.createdAt, QString::fromUtf16(kLastDeliveredMessageId), QString(),
                             QVariantMap {{QStringLiteral("messageId"), message.id}});
}

std::optional<QString> validateChatName(const std::optional<QString>& name, const QLChatL10n& l10n)
{
    if (!name || name->isEmpty())
        return l10n.chatNameError();
    return std::nullopt;
}

bool isYesterday(const QDateTime& time, const QDateTime& reference)
{
    // Calendar days count, not elapsed hours: for a reference of 10 May 09:00, 9 May 23:50 is
    // yesterday although only 9 hours 10 minutes lie between.
    return time.toLocalTime().date() == reference.toLocalTime().addSecs(-86400).date();
}

bool isTomorrow(const QDateTime& time, const QDateTime& reference)
{
    return time.toLocalTime().date() == reference.toLocalTime().addSecs(86400).date();
}

QString formatComparing(const QDateTime& now, const QDateTime& time, const QLChatL10n& l10n, const QLocale& locale)
{
    const QDateTime local = time.toLocalTime();
    // Truncation makes a time less than a day ahead count as 0, so it gets past the `days < 0`
    // test and can reach `isTomorrow`; 30 hours ahead gives -1 and a full date.
    const qint64 days = time.msecsTo(now) / kChatDisplayDayMs; // truncated towards zero
    if (days >= 7 || days < 0)
        return icu_date::format(local, QStringLiteral("M/d/yyyy"), locale);
    if (days >= 2)
        return icu_date::format(local, QStringLiteral("EEEE"), locale);
    if (isYesterday(time, now))
        return l10n.yesterday();
    // Reached when a day or more has passed but the date is not yesterday's: Monday 20:00 seen on
    // Wednesday 09:00 is 37 hours, so 1 day, and shows the weekday.
    if (days == 1)
        return icu_date::format(local, QStringLiteral("EEEE"), locale);
    if (isTomorrow(time, now))
        return l10n.tomorrow();
    return icu_date::format(local, QStringLiteral("h:mm a"), locale);
}

} // namespace ql::sm
