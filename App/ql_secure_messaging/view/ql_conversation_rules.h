#pragma once

// How a conversation lays out its messages (date headers, grouping, time labels, the typing line) and
// what the delivered marker and the read receipts dialog show. No state: the view states read the
// chat states and hand their values here.

#include "kernel/json/number.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_secure_messaging/models/ql_chat_user.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace ql {
class QLChatL10n;
}

namespace ql::sm {

/// Messages this far apart (or more) get a date header between them; one sender's messages at most
/// this far apart are grouped.
inline constexpr qint64 kChatMessageGapMs = 60'000;

/// The one message a chat shows while its history is not fetched: empty id and creation time 0.
bool isHistoryPlaceholder(const ChatViewMessage& message);
/// The marker under the member's newest delivered message.
bool isDeliveredMarker(const ChatViewMessage& message);

/// Whether a date header separates two consecutive messages (times in ms since the epoch): at least
/// a minute apart, or on different local days.
bool needsDateHeader(qint64 olderMs, qint64 newerMs);
/// Whether two consecutive messages are grouped: text messages of one author at most a minute apart.
bool isGroupedWith(const ChatViewMessage& a, const ChatViewMessage& b);

/// The locale's short time format without seconds.
QString shortTimeFormatWithoutSeconds(const QLocale& locale);
/// A message's time in the locale's short time format, without seconds.
QString chatTimeText(qint64 ms, const QLocale& locale = QLocale::system());
/// A date header: month and day ("MMM d"), ", " and the time; the time alone for a day that is `now`'s.
QString chatDateHeaderText(qint64 ms, const QDateTime& now, const QLocale& locale = QLocale::system());

/// The typing line under the messages: "A is typing...", "A and B is typing...", "A and 2 others is
/// typing..."; empty when nobody types. These words are fixed English.
QString typingLine(const QList<QString>& names);

/// What the delivered marker counts: the total is the larger of the participants and the receipts.
struct QLReceiptCounts {
    int delivered = 0;
    int read = 0;
    int total = 0;
    friend bool operator==(const QLReceiptCounts&, const QLReceiptCounts&) = default;
};
QLReceiptCounts receiptCounts(const QList<rest::QLMessageReceiptDto>& receipts, int participants);

/// A read time (a timetoken of 100 ns units) as ms since the epoch, rounded.
qint64 readAtMillis(const json::Number& readAt);
/// The receipts dialog's date pattern: the month's short name, the day and the year.
QString receiptDatePattern();

/// The receipts dialog needs the current account's organisation: throws Exception "No organization
/// identifier." for an empty id.
void requireReceiptsOrganization(const QString& organizationId);

/// One person of the read receipts dialog.
struct QLReadReceiptRow {
    ChatUser user;
    QString title;
    bool delivered = false;
    /// `delivered` or `notDelivered`.
    QString subtitle;
    bool read = false;
    /// `unread` or `readAtX` of the read date.
    QString trailing;
};

/// The dialog's content: one row per participant (in their order) and the summary line.
struct QLReadReceiptsDialogContent {
    QList<QLReadReceiptRow> rows;
    QString textContent;
};

/// Builds the dialog's rows: a participant's name from `contactOf` (the cache's contact; none gives the
/// deactivated-user text), the first receipt of that person decides delivered and read.
QLReadReceiptsDialogContent
readReceiptsDialogContent(const QList<ChatUser>& users, const QList<rest::QLMessageReceiptDto>& receipts,
                          const std::function<std::optional<rest::QLContact>(const QString&)>& contactOf, const QLChatL10n& l10n,
                          const QLocale& locale = QLocale::system());

} // namespace ql::sm
