// How a conversation lays out its messages and counts receipts: date headers, grouping, header and
// time texts, the typing line, the delivered marker's counts and the read receipts dialog's rows (run
// with TZ=America/New_York and the English locale).

#include "kernel/errors.h"
#include "kit/isolates.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"
#include "ql_secure_messaging/view/ql_conversation_rules.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::rest::QLContact;
using ql::rest::QLMessageReceiptDto;

namespace {

// A fixed locale, so the expected texts do not follow the locale of the machine the test runs on.
const QLocale kRulesLocale(u"en_US"_s);

// Takes wall clock time in the system's time zone, so the result depends on TZ. With New York's,
// 14 November 2023 17:13:20 is 22:13:20 UTC and gives 1700000000000.
qint64 localMs(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

// The message id is made from the time alone, so two messages by different authors at one instant
// share an id. Rows built with this differ by author and time, not by text.
ChatViewMessage textBy(const QString& author, qint64 createdAt)
{
    ChatUser user;
    user.id = author;
    return chatTextMessage(user, createdAt, u"m-"_s + QString::number(createdAt), u"hi"_s);
}

// An absent time leaves its field unset, which is not the same as a time of 0: the counts go by
// whether the field is there.
QLMessageReceiptDto receiptOf(const QString& contactId, std::optional<qint64> downloadedAt, std::optional<qint64> readAt)
{
    QLMessageReceiptDto receipt;
    receipt.messageId = u"m1"_s;
    receipt.contactId = contactId;
    if (downloadedAt)
        receipt.downloadedAt = ql::json::Number(*downloadedAt);
    if (readAt)
        receipt.readAt = ql::json::Number(*readAt);
    return receipt;
}

// Active in its own metadata, so when dialogRows shows the deactivated text for such a user, it
// comes from the contact lookup finding nobody and not from this flag.
ChatUser participant(const QString& id)
{
    ChatUser user;
    user.id = id;
    user.metadata.isActive = true;
    return user;
}

using Receipts = QList<QLMessageReceiptDto>;

} // namespace

// Each rule is a plain function of its arguments, so most tests are a table of rows and a few
// comparisons. The texts object is the one thing the tests share; it is looked up once, before the
// first of them, and only read after that.
class TestConversationRules : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::QLChatL10n> m_l10n;

private slots:
    void initTestCase() { m_l10n = ql::lookupQLChatL10n(ql::LocaleId::parse(u"en"_s)); }

    // A header is due when 60 s or more lie between the messages, or when the local day changes.
    // The gap is the time that really passed: in the clock change row the wall clocks differ by
    // 3620 s, yet only 20 s went by, so there is none.
    void dateHeaders_data()
    {
        QTest::addColumn<qint64>("older");
        QTest::addColumn<qint64>("newer");
        QTest::addColumn<bool>("header");
        const qint64 noon = localMs(2024, 3, 5, 12, 0, 0);
        QTest::newRow("59 s apart") << noon << noon + 59'000 << false;
        // The limit itself counts: 60,000 ms already gives a header.
        QTest::newRow("60 s apart") << noon << noon + 60'000 << true;
        QTest::newRow("61 s apart") << noon << noon + 61'000 << true;
        QTest::newRow("same time") << noon << noon << false;
        QTest::newRow("across midnight, 20 s") << localMs(2024, 3, 5, 23, 59, 50) << localMs(2024, 3, 6, 0, 0, 10) << true;
        // The night the clocks go forward in New York: 01:59:50 and 03:00:10 are 20 s apart.
        QTest::newRow("clock change, same day") << localMs(2024, 3, 10, 1, 59, 50) << localMs(2024, 3, 10, 3, 0, 10) << false;
    }
    void dateHeaders()
    {
        QFETCH(qint64, older);
        QFETCH(qint64, newer);
        QFETCH(bool, header);
        QCOMPARE(needsDateHeader(older, newer), header);
    }

    // Grouping needs one author and a gap of at most 60 s. The limit lies on the other side from
    // the header's: at exactly 60 s two messages of one sender are still grouped although a header
    // is due between them.
    void grouping_data()
    {
        QTest::addColumn<ChatViewMessage>("a");
        QTest::addColumn<ChatViewMessage>("b");
        QTest::addColumn<bool>("grouped");
        const qint64 noon = localMs(2024, 3, 5, 12, 0, 0);
        QTest::newRow("one sender, 60 s") << textBy(u"1"_s, noon) << textBy(u"1"_s, noon + 60'000) << true;
        QTest::newRow("one sender, 61 s") << textBy(u"1"_s, noon) << textBy(u"1"_s, noon + 61'000) << false;
        QTest::newRow("two senders") << textBy(u"1"_s, noon) << textBy(u"2"_s, noon + 1'000) << false;
        // Both messages have the same time, so the gap cannot keep them apart, and the text's
        // author id is the word system. A system line must stay alone even then.
        QTest::newRow("system line") << chatSystemMessage(noon, u"s"_s, u"joined"_s) << textBy(u"system"_s, noon) << false;
    }
    void grouping()
    {
        QFETCH(ChatViewMessage, a);
        QFETCH(ChatViewMessage, b);
        QFETCH(bool, grouped);
        QCOMPARE(isGroupedWith(a, b), grouped);
        // The order of the arguments must not matter, so the gap has to be taken without its sign;
        // with b first it would otherwise be negative and pass any upper limit.
        QCOMPARE(isGroupedWith(b, a), grouped);
    }

    /// Today's header is the time alone; another day's has month and day first.
    void headerTexts_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << localMs(2024, 3, 5, 9, 30, 0) << u"9:30 AM"_s;
        QTest::newRow("yesterday") << localMs(2024, 3, 4, 21, 5, 0) << u"Mar 4, 9:05 PM"_s;
        // The year is left out even when it is not the current one.
        QTest::newRow("last year") << localMs(2023, 11, 14, 17, 13, 20) << u"Nov 14, 5:13 PM"_s;
    }
    void headerTexts()
    {
        QFETCH(qint64, at);
        QFETCH(QString, expected);
        // Today is decided by the moment passed in, so the rows do not depend on the day the test
        // runs.
        const QDateTime now(QDate(2024, 3, 5), QTime(18, 0));
        QCOMPARE(chatDateHeaderText(at, now, kRulesLocale), expected);
        QCOMPARE(chatTimeText(localMs(2024, 3, 5, 14, 7, 0), kRulesLocale), u"2:07 PM"_s);
    }

    /// Times and headers never show seconds, whatever the locale's short time format holds (the C
    /// locale's is "HH:mm:ss").
    void timesHaveNoSeconds_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("header");
        // The month's name and the time's form come from the locale, but the order of month and
        // day does not: German also gets the month first.
        QTest::newRow("C") << u"C"_s << u"14:07"_s << u"Mar 4, 14:07"_s;
        QTest::newRow("en_US") << u"en_US"_s << u"2:07 PM"_s << u"Mar 4, 2:07 PM"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << u"14:07"_s << u"März 4, 14:07"_s;
        QTest::newRow("fi_FI") << u"fi_FI"_s << u"14.07"_s << u"maalisk. 4, 14.07"_s;
    }
    void timesHaveNoSeconds()
    {
        QFETCH(QString, locale);
        QFETCH(QString, time);
        QFETCH(QString, header);
        const QLocale chosen(locale);
        // In Qt's format patterns the letter s stands for seconds, so the pattern itself must be
        // free of it.
        QVERIFY(!shortTimeFormatWithoutSeconds(chosen).contains(u's'));
        // The times here carry 9 seconds, so a format that let them through would show 14:07:09.
        QCOMPARE(chatTimeText(localMs(2024, 3, 5, 14, 7, 9), chosen), time);
        const QDateTime now(QDate(2024, 3, 5), QTime(18, 0));
        QCOMPARE(chatDateHeaderText(localMs(2024, 3, 4, 14, 7, 9), now, chosen), header);
        QCOMPARE(chatDateHeaderText(localMs(2024, 3, 5, 14, 7, 9), now, chosen), time);
    }

    // Up to two people are named. With four, the first is named and the others counted: 4 - 1 = 3.
    // With nobody the text is empty, not a line without a name.
    void typingLines_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nobody") << QStringList() << QString();
        QTest::newRow("one") << QStringList {u"Ann Lee"_s} << withIsolates(u"[Ann Lee] is typing..."_s);
        QTest::newRow("two") << QStringList {u"Ann"_s, u"Bo"_s} << withIsolates(u"[Ann] and [Bo] is typing..."_s);
        QTest::newRow("four") << QStringList {u"Ann"_s, u"Bo"_s, u"Cy"_s, u"Di"_s}
                              << withIsolates(u"[Ann] and 3 others is typing..."_s);
    }
    void typingLines()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QCOMPARE(typingLine(names), expected);
    }

    /// The total is the larger of participants and receipts (a participant who left keeps a receipt).
    void markerCounts_data()
    {
        QTest::addColumn<Receipts>("receipts");
        QTest::addColumn<int>("participants");
        QTest::addColumn<QLReceiptCounts>("expected");
        QTest::addColumn<QString>("texts");
        // Both receipts have a download time and one has a read time. That gives 2 delivered and 1
        // read, with a total of max(2 receipts, 3 participants) = 3.
        const Receipts twoOfThree {receiptOf(u"1"_s, 10, std::nullopt), receiptOf(u"2"_s, 10, 20)};
        QTest::newRow("3 participants, 2 delivered, 1 read")
            << twoOfThree << 3 << QLReceiptCounts {2, 1, 3} << u"Delivered 2/3|Read 1/3"_s;
        // A copy, so adding to it leaves the three-participant row's list as it was. With two more
        // receipts the total is max(4, 3) = 4, and the marker cannot show 4/3.
        Receipts four = twoOfThree;
        four << receiptOf(u"3"_s, 10, std::nullopt) << receiptOf(u"4"_s, 10, 30);
        QTest::newRow("4 receipts, 3 participants") << four << 3 << QLReceiptCounts {4, 2, 4} << u"Delivered 4/4|Read 2/4"_s;
        QTest::newRow("nothing yet") << Receipts() << 2 << QLReceiptCounts {0, 0, 2} << u"Delivered 0/2|Read 0/2"_s;
        // The two counts are independent: a read time alone does not make a receipt count as
        // delivered.
        QTest::newRow("read, not downloaded")
            << Receipts {receiptOf(u"1"_s, std::nullopt, 5)} << 1 << QLReceiptCounts {0, 1, 1} << u"Delivered 0/1|Read 1/1"_s;
    }
    void markerCounts()
    {
        QFETCH(Receipts, receipts);
        QFETCH(int, participants);
        QFETCH(QLReceiptCounts, expected);
        QFETCH(QString, texts);
        const QLReceiptCounts counts = receiptCounts(receipts, participants);
        QCOMPARE(counts, expected);
        // Both texts are joined by a bar to fit one column. The count goes in before the total.
        QCOMPARE(m_l10n->deliveredX(counts.delivered, counts.total) + u"|"_s + m_l10n->readX(counts.read, counts.total), texts);
    }

    // Ten thousand ticks make one millisecond, and the result is rounded to the nearest: a
    // remainder of 4,999 is dropped, while 5,000 adds one.
    void readTimes_data()
    {
        QTest::addColumn<qint64>("ticks");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("whole") << Q_INT64_C(17000000000000000) << Q_INT64_C(1700000000000);
        QTest::newRow("rounded down") << Q_INT64_C(17000000000004999) << Q_INT64_C(1700000000000);
        QTest::newRow("rounded up") << Q_INT64_C(17000000000005000) << Q_INT64_C(1700000000001);
    }
    void readTimes()
    {
        QFETCH(qint64, ticks);
        QFETCH(qint64, ms);
        QCOMPARE(readAtMillis(ql::json::Number(ticks)), ms);
    }

    /// One row per participant in their order: the cached contact's name or the deactivated text,
    /// delivered or not, read at the day of the read time or unread; the summary of both counts.
    void dialogRows()
    {
        // One participant for each case: 11 has downloaded and read, 12 has only downloaded, 13
        // has no receipt, and 99 has neither a receipt nor a contact.
        const QList<ChatUser> users {participant(u"11"_s), participant(u"12"_s), participant(u"13"_s), participant(u"99"_s)};
        // The read time of 11 is in ticks: divided by 10,000 it is 1700000000000 ms, which falls
        // on 14 November 2023.
        const Receipts receipts {receiptOf(u"11"_s, 10, Q_INT64_C(17000000000000000)), receiptOf(u"12"_s, 10, std::nullopt)};
        // Stands in for the contact cache. No value for 99 is what turns its title into the
        // deactivated text.
        const auto contactOf = [](const QString& id) -> std::optional<QLContact> {
            if (id == u"99"_s)
                return std::nullopt;
            QLContact contact;
            contact.dto.id = id;
            contact.dto.firstName = u"First"_s + id;
            contact.dto.lastName = u"Last"_s;
            contact.isActive = true;
            return contact;
        };
        const QLReadReceiptsDialogContent content = readReceiptsDialogContent(users, receipts, contactOf, *m_l10n, kRulesLocale);
        QCOMPARE(content.rows.size(), 4);
        QStringList shown;
        for (const QLReadReceiptRow& row : content.rows)
            shown << row.title + u" | "_s + row.subtitle + u" | "_s + row.trailing;
        QCOMPARE(shown,
                 (QStringList {u"First11 Last | Delivered | Read at Nov 14, 2023"_s, u"First12 Last | Delivered | Unread"_s,
                               u"First13 Last | Not Delivered | Unread"_s, u"(Deactivated User) | Not Delivered | Unread"_s}));
        QVERIFY(content.rows.at(0).delivered && content.rows.at(0).read);
        QVERIFY(!content.rows.at(2).delivered);
        // Contacts 11 and 12 have downloaded and 11 has read. The total is all four participants,
        // the deactivated one included.
        QCOMPARE(content.textContent, u"Delivered 2/4 Read 1/4"_s);
    }

    void organizationRequired()
    {
        // An identifier that is not empty must pass without an exception; one thrown here would
        // leave the test function, as it is outside the try block.
        requireReceiptsOrganization(u"123"_s);
        try {
            requireReceiptsOrganization(QString());
            QFAIL("no failure");
        } catch (const ql::Exception& failure) {
            // The catch takes any exception of the program's own type, so the text shows that it
            // is the expected one.
            QCOMPARE(QString::fromUtf8(failure.what()), u"No organization identifier."_s);
        }
    }

    void placeholderAndMarker()
    {
        // Both system lines have an empty id, so the id alone cannot tell the placeholder from
        // another system line.
        QVERIFY(isHistoryPlaceholder(chatSystemMessage(0, QString(), u"Fetching chat history..."_s)));
        QVERIFY(!isHistoryPlaceholder(chatSystemMessage(5, QString(), u"x"_s)));
        const ChatViewMessage marked = textBy(u"1"_s, 1000);
        // Marking gives a new message and leaves its argument as it was, which the check after
        // this one relies on.
        QVERIFY(isDeliveredMarker(delivered(marked)));
        QVERIFY(!isDeliveredMarker(marked));
    }
};

#include "tst_sm_conversation_rules.moc"

} // namespace QL_FILE_SCOPE

// Runs on a core application, without a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestConversationRules)
