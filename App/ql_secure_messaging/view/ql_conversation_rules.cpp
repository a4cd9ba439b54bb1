/*
 * Decides where messages are separated or grouped, words their time labels, and turns receipts
 * into counts and dialog rows. Epoch milliseconds are converted to local time, so day boundaries
 * and labels follow the system's time zone. The date header builds on `chatTimeText`, which takes
 * its format from `shortTimeFormatWithoutSeconds`. The dialog combines `receiptCounts`,
 * `readAtMillis` and `receiptDatePattern`, so a change to one of them shows there too.
 */
#include "ql_secure_messaging/view/ql_conversation_rules.h"

#include "kernel/bidi_text.h"
#include "kernel/errors.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/chat_localization.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace ql::sm {

bool isHistoryPlaceholder(const ChatViewMessage& message)
{
    return message.id.isEmpty() && message.createdAt == 0;
}

bool isDeliveredMarker(const ChatViewMessage& message)
{
    // The id alone is not enough: a text message with the same id is no marker.
    return message.kind == ChatViewMessageKind::system && message.id == QStringView(kLastDeliveredMessageId);
}

bool needsDateHeader(qint64 olderMs, qint64 newerMs)
{
    // Two messages at 10:00:05 and 10:01:05 are 60,000 ms apart and get a header here. At 23:59:50
    // and 00:00:10 the gap is only 20 seconds, and the date comparison below decides.
    if (std::llabs(newerMs - olderMs) >= kChatMessageGapMs)
        return true;
    return QDateTime::fromMSecsSinceEpoch(olderMs).date() != QDateTime::fromMSecsSinceEpoch(newerMs).date();
}

bool isGroupedWith(const ChatViewMessage& a, const ChatViewMessage& b)
{
    if (a.kind != ChatViewMessageKind::text || b.kind != ChatViewMessageKind::text)
        return false;
    // The day is not looked at, so messages shortly before and after midnight are still grouped.
    // The bound is inclusive, as in `needsDateHeader`: a pair exactly 60,000 ms apart meets both
    // rules.
    return a.author.id == b.author.id && std::llabs(a.createdAt - b.createdAt) <= kChatMessageGapMs;
}

QString shortTimeFormatWithoutSeconds(const QLocale& locale)
{
    // Some locales' short format carries seconds (the C locale's is "HH:mm:ss"): they go with the
    // separator before them.
    static const QRegularExpression seconds(u"[^hHmaApPt']*s+(\\.z+)?"_s);
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format.trimmed();
}

QString chatTimeText(qint64 ms, const QLocale& locale)
{
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ms).time(), shortTimeFormatWithoutSeconds(locale));
}

QString chatDateHeaderText(qint64 ms, const QDateTime& now, const QLocale& locale)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms);
    const QString time = chatTimeText(ms, locale);
    // `now` may come in another time zone; it is made local because `at` is local, otherwise two
    // different calendars would be compared.
    if (at.date() == now.toLocalTime().date())
        return time;
    return locale.toString(at.date(), u"MMM d"_s) + u", "_s + time;
}

QString typingLine(const QList<QString>& names)
{
    switch (names.size()) {
    case 0:
        return {};
    case 1:
        return isolated(names.first()) + u" is typing..."_s;
    case 2:
        return isolated(names.first()) + u" and "_s + isolated(names.at(1)) + u" is typing..."_s;
    default:
        return isolated(names.first()) + u" and "_s + QString::number(names.size() - 1) + u" others is typing..."_s;
    }
}

QLReceiptCounts receiptCounts(const QList<rest::QLMessageReceiptDto>& receipts, int participants)
{
    QLReceiptCounts counts;
    for (const rest::QLMessageReceiptDto& receipt : receipts) {
        if (receipt.downloadedAt)
            ++counts.delivered;
        if (receipt.readAt)
            ++counts.read;
    }
    // Receipts can outnumber the participants passed in. With 3 participants and 5 receipts the
    // total is 5, so neither count can exceed it.
    counts.total = std::max(participants, int(receipts.size()));
    return counts;
}

qint64 readAtMillis(const json::Number& readAt)
{
    // Integers are rounded without a detour through double, which holds whole numbers exactly only
    // up to 2^53, less than a present-day timetoken.
    if (readAt.isInteger()) {
        const qint64 ticks = readAt.toInteger();
        const qint64 whole = ticks / 10'000;
        const qint64 rest = ticks % 10'000;
        // Halves round away from zero, as `llround` does below. 25,000 ticks give 2 rest 5,000, so
        // 3; -25,000 give -2 rest -5,000, so -3, since the remainder takes the dividend's sign.
        if (rest >= 5'000)
            return whole + 1;
        if (rest <= -5'000)
            return whole - 1;
        return whole;
    }
    return qint64(std::llround(readAt.toDouble() / 10'000.0));
}

QString receiptDatePattern()
{
    // The locale gives a short and a long date pattern only; this is the medium one.
    return u"MMM d, yyyy"_s;
}

void requireReceiptsOrganization(const QString& organizationId)
{
    if (organizationId.isEmpty())
        throw Exception("No organization identifier.");
}

QLReadReceiptsDialogContent
readReceiptsDialogContent(const QList<ChatUser>& users, const QList<rest::QLMessageReceiptDto>& receipts,
                          const std::function<std::optional<rest::QLContact>(const QString&)>& contactOf, const QLChatL10n& l10n,
                          const QLocale& locale)
{
    QLReadReceiptsDialogContent content;
    for (const ChatUser& user : users) {
        QLReadReceiptRow row;
        row.user = user;
        // An empty `contactOf` is allowed and gives every row the deactivated-user title.
        const std::optional<rest::QLContact> contact = contactOf ? contactOf(user.id) : std::nullopt;
        row.title = contact ? fullNameActivated(*contact, l10n) : l10n.deactivatedUser();
        // Points into `receipts`, which stays unchanged here; null means this person has no
        // receipt, and the row then shows not delivered and unread.
        const rest::QLMessageReceiptDto* receipt = nullptr;
        for (const rest::QLMessageReceiptDto& candidate : receipts) {
            if (candidate.contactId == user.id) {
                receipt = &candidate;
                break;
            }
        }
        row.delivered = receipt && receipt->downloadedAt.has_value();
        row.subtitle = row.delivered ? l10n.delivered() : l10n.notDelivered();
        row.read = receipt && receipt->readAt.has_value();
        if (row.read) {
            // `row.read` guarantees that both the receipt and its read time exist, so the
            // dereferences hold.
            const QDate day = QDateTime::fromMSecsSinceEpoch(readAtMillis(*receipt->readAt)).date();
            row.trailing = l10n.readAtX(locale.toString(day, receiptDatePattern()));
        } else {
            row.trailing = l10n.unread();
        }
        content.rows.append(std::move(row));
    }
    // Counts the whole receipt list, including duplicates and people not in `users`, so the
    // summary can be higher than the rows suggest: 3 users with 4 receipts give a total of 4.
    const QLReceiptCounts counts = receiptCounts(receipts, int(users.size()));
    content.textContent = l10n.deliveredX(counts.delivered, counts.total) + u" "_s + l10n.readX(counts.read, counts.total);
    return content;
}

} // namespace ql::sm
