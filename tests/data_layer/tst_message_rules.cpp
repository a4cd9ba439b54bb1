// The alert entity: mapping from the records and the display rules, on a fake clock. Runs in
// America/New_York, so local time and UTC differ.

#include "core/utils/date_texts.h"
#include "core/utils/date_util.h"
#include "data/models/mappers/message_mapper.h"
#include "data_test_util.h"
#include "kit/fake_clock.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data;
using ql::test::j;
using ql::test::sq;

namespace {

// In milliseconds and 64 bits wide: thirty days, used in a row below, is 2,592,000,000, which no
// longer fits a 32-bit int.
constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// Daylight saving time began in New York on 10 March 2024, so this is UTC-4 and the same instant
// as 13:30 UTC.
const QDateTime kNow(QDate(2024, 3, 15), QTime(9, 30), Qt::LocalTime);

// An alert from single-quoted JSON in which "now", "now+N" and "now-N" stand for kNow's milliseconds
// moved by N milliseconds.
MessageDetailEntityPtr alert(const char* singleQuoted)
{
    // The placeholders are replaced in the text before it is parsed, because a bare now is not
    // valid JSON.
    QString json = QString::fromUtf8(sq(singleQuoted));
    static const QRegularExpression placeholder(u"now([+-]\\d+)?"_s);
    QRegularExpressionMatch match;
    // Each pass swaps one placeholder for digits and searches again from the start, since
    // positions shift, so the loop ends when none is left. The search looks at plain text: "now"
    // inside a longer word, such as "known", would be replaced too, so the alerts must not contain
    // it.
    while ((match = placeholder.match(json)).hasMatch()) {
        // Without an offset the captured text is empty and converts to 0, so "now" alone is kNow
        // itself; "now+1" adds 1 and "now-7200000" takes two hours off.
        const qint64 ms = kNow.toMSecsSinceEpoch() + match.captured(1).toLongLong();
        json.replace(match.capturedStart(), match.capturedLength(), QString::number(ms));
    }
    return toEntity(MessageDetailModel::fromJson(ql::json::parse(json.toUtf8())));
}

// Builds a placeholder for alert() from a computed distance, so that rows can use kDay and kHour.
QByteArray offset(qint64 ms)
{
    // A negative number brings its own minus sign: -86400000 gives "now-86400000", 5 gives "now+5"
    // and 0 gives "now+0".
    return (ms < 0 ? "now" : "now+") + QByteArray::number(ms);
}

} // namespace

// Qt Test runs the private slots in order. A slot with a partner ending in _data runs once for
// each row that the partner adds.
class TestMessageRules : public QObject {
    Q_OBJECT

private slots:
    // Fails the whole run when local time equals UTC, because a rule that mixed up the two would
    // then pass unnoticed.
    void initTestCase() { QVERIFY(kNow.offsetFromUtc() != 0); }

    // Each row: an alert, a rule, and its answer at kNow.
    void rules_data()
    {
        // The column names and types must match the QFETCH lines in rules(), and each row gives
        // its values in this order.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("expected");
        // A fragment without outer braces, to be joined with other members inside "{...}".
        const QByteArray live = "'state':{'active':true}";
        const auto row = [](const char* name, const QByteArray& json, const char* rule, bool expected) {
            QTest::newRow(name) << json << QString::fromLatin1(rule) << expected;
        };

        // Opening by itself and announcing.
        row("priority, no state: not opened", "{'priority':true}", "open", false);
        // Priority alone rules out the notification, even when the alert does not open either:
        // without a state it does neither.
        row("priority, no state: not announced", "{'priority':true}", "notify", false);
        row("ordinary, no state: announced", "{}", "notify", true);
        row("ordinary, no state: not opened", "{}", "open", false);
        row("priority, active: opened", "{'priority':true," + live + "}", "open", true);
        row("imminent threat, active: opened", "{'ittl':true," + live + "}", "open", true);
        row("imminent threat: not announced", "{'ittl':true}", "notify", false);
        // Opening needs active to be true, so an absent value blocks it. Announcing is looser and
        // is blocked only by an explicit false, as the ordinary alerts below show.
        row("priority, active absent: not opened", "{'priority':true,'state':{'read':false}}", "open", false);
        row("priority, inactive: not opened", "{'priority':true,'state':{'active':false}}", "open", false);
        row("priority, read: not opened", "{'priority':true,'state':{'active':true,'read':true}}", "open", false);
        row("ordinary, active absent: announced", "{'state':{'read':false}}", "notify", true);
        row("ordinary, inactive: not announced", "{'state':{'active':false}}", "notify", false);
        row("ordinary, read: not announced", "{'state':{'read':true}}", "notify", false);
        // An explicit false counts like an absent member, so this alert is an ordinary one.
        row("priority false, ittl false: announced", "{'priority':false,'ittl':false," + live + "}", "notify", true);
        // The expiry is exclusive: an alert whose expiry equals the current millisecond is already
        // over, and one that ends a millisecond later is still live. Both rules share this limit.
        row("expiry this millisecond: not opened", "{'priority':true,'expiredAt':now," + live + "}", "open", false);
        row("expiry this millisecond: not announced", "{'expiredAt':now}", "notify", false);
        row("expiry next millisecond: opened", "{'priority':true,'expiredAt':now+1," + live + "}", "open", true);
        row("expiry next millisecond: announced", "{'expiredAt':now+1}", "notify", true);
        row("expired a day ago: not announced", "{'expiredAt':" + offset(-kDay) + "}", "notify", false);

        // Confirmation.
        const QByteArray confirm = "'setting':{'requireConfirm':true}";
        // The age is 860,400,000 ms, an hour short of the limit of ten days, which is 864,000,000
        // ms.
        row("confirm: 9 days 23 hours old", "{" + confirm + ",'createdAt':" + offset(-(9 * kDay + 23 * kHour)) + "}", "confirm",
            true);
        // The limit counts elapsed milliseconds, not calendar days. The clock change of 10 March
        // lies within these ten days, so this creation time is 5 March 08:30 local, not 09:30. A
        // rule that added ten calendar days would end an hour early and fail the next row.
        row("confirm: exactly 10 days old", "{" + confirm + ",'createdAt':" + offset(-10 * kDay) + "}", "confirm", false);
        row("confirm: 10 days less a millisecond", "{" + confirm + ",'createdAt':" + offset(-10 * kDay + 1) + "}", "confirm",
            true);
        // A negative age is below the limit as well, so a creation time ahead of the clock does
        // not hide the confirmation.
        row("confirm: created in the future", "{" + confirm + ",'createdAt':" + offset(30 * kDay) + "}", "confirm", true);
        row("confirm: no creation time (1970)", "{" + confirm + "}", "confirm", false);
        // A poll takes the place of the confirmation, but only when its list has an entry; the
        // empty list in the next row changes nothing.
        row("confirm: with a poll", "{" + confirm + ",'createdAt':now,'surveys':[{'id':'s'}]}", "confirm", false);
        row("confirm: with an empty poll list", "{" + confirm + ",'createdAt':now,'surveys':[]}", "confirm", true);
        row("confirm: not requested", "{'setting':{},'createdAt':now}", "confirm", false);
        row("confirm: already confirmed", "{" + confirm + ",'createdAt':now,'state':{'confirmed':true}}", "confirm", false);
        // The confirmed mark has no age limit: this alert has no creation time, which made the
        // request for confirmation too old above, and is still shown as confirmed.
        row("confirmed: shown", "{" + confirm + ",'state':{'confirmed':true}}", "confirmed", true);
        row("confirmed: not yet", "{" + confirm + ",'state':{'confirmed':false}}", "confirmed", false);
        // An empty object in the list is enough to count as a poll.
        row("confirmed: with a poll", "{" + confirm + ",'state':{'confirmed':true},'surveys':[{}]}", "confirmed", false);
        row("confirmed: not requested", "{'state':{'confirmed':true}}", "confirmed", false);

        // Replies.
        row("reply: comment requested", "{'setting':{'requestComment':true}," + live + "}", "reply", true);
        // Any one of the three requests is enough to offer a reply.
        row("reply: only location requested", "{'setting':{'requestLocation':true}," + live + "}", "reply", true);
        row("reply: only image requested", "{'setting':{'requestImage':true}," + live + "}", "reply", true);
        row("reply: nothing requested", "{'setting':{}," + live + "}", "reply", false);
        row("reply: no setting", "{" + live + "}", "reply", false);
        // The source is compared exactly, including its case, so the lower-case spelling in the
        // next row does not block the reply.
        row("reply: from the recipient app", "{'source':'RECIPIENT_APP','setting':{'requestComment':true}," + live + "}", "reply",
            false);
        row("reply: source in lower case", "{'source':'recipient_app','setting':{'requestComment':true}," + live + "}", "reply",
            true);
        row("reply: inactive", "{'setting':{'requestComment':true},'state':{'active':false}}", "reply", false);
        // As with opening, active must be present and true.
        row("reply: active absent", "{'setting':{'requestComment':true},'state':{}}", "reply", false);

        // Polls and earlier answers.
        row("poll: active with a question", "{'surveys':[{'id':'s'}]," + live + "}", "poll", true);
        row("poll: empty list", "{'surveys':[]," + live + "}", "poll", false);
        row("poll: inactive", "{'surveys':[{'id':'s'}],'state':{'active':false}}", "poll", false);
        row("replies: empty results, no replies", "{'surveyResults':[],'replies':[]}", "replies", false);
        // An earlier answer counts only when it holds a selected option; a response time by
        // itself, as in the next row, does not.
        row("replies: answer without replies", "{'surveyResults':[{'selectedOption':{'id':'o'}}]}", "replies", true);
        row("replies: answer without an option", "{'surveyResults':[{'respondedTime':1}]}", "replies", false);
        row("replies: a reply only", "{'replies':[{'body':'b'}]}", "replies", true);
        // The reply list needs just one entry, even an empty object, and an unusable survey answer
        // does not cancel it.
        row("replies: first answer empty, a reply", "{'surveyResults':[{}],'replies':[{}]}", "replies", true);
    }

    void rules()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, rule);
        QFETCH(bool, expected);
        // Only the three rules that depend on time receive this clock; the other four take no
        // argument.
        ql::test::FakeClock clock(kNow);
        const auto entity = alert(json.constData());
        // The initial false would let a misspelled rule pass in rows that expect false, which is
        // why the last branch fails the test.
        bool actual = false;
        if (rule == u"open"_s)
            actual = entity->shouldOpenMessageAutomatically(clock);
        else if (rule == u"notify"_s)
            actual = entity->shouldDisplayNotification(clock);
        else if (rule == u"confirm"_s)
            actual = entity->showConfirm(clock);
        else if (rule == u"confirmed"_s)
            actual = entity->showConfirmed();
        else if (rule == u"reply"_s)
            actual = entity->showReply();
        else if (rule == u"poll"_s)
            actual = entity->showPoll();
        else if (rule == u"replies"_s)
            actual = entity->showReplies();
        else
            QFAIL("unknown rule");
        QCOMPARE(actual, expected);
    }

    // Without an expiry an alert lasts until 1 January 2100, local time.
    void noExpiryMeansTheYear2100()
    {
        const auto entity = alert("{'priority':true,'state':{'active':true}}");
        // Midnight in New York is 05:00 UTC on that day, so an end taken as UTC midnight would
        // fail the comparison.
        const QDateTime end(QDate(2100, 1, 1), QTime(0, 0), Qt::LocalTime);
        QCOMPARE(entity->expiredAtTime(), end);
        // The last millisecond before the end is still live; at the end itself both rules refuse,
        // as with an expiry given in the record.
        ql::test::FakeClock clock(end.addMSecs(-1));
        QVERIFY(entity->shouldOpenMessageAutomatically(clock));
        QVERIFY(!alert("{}")->shouldDisplayNotification(ql::test::FakeClock(end)));
        QVERIFY(!entity->shouldOpenMessageAutomatically(ql::test::FakeClock(end)));
    }

    void times()
    {
        ql::test::FakeClock clock(kNow);
        // getTimeAgo() takes no clock, so the current time has to reach it through the one set in
        // DateUtil.
        ql::DateUtil::setClock(&clock);
        const auto entity = alert("{'createdAt':now-7200000,'expiredAt':now}");
        QCOMPARE(entity->createAtTime(), kNow.addMSecs(-2 * kHour));
        // Comparing two QDateTime values compares instants, whatever their time zones, so local
        // time needs a check of its own.
        QVERIFY(entity->createAtTime().timeSpec() == Qt::LocalTime);
        QCOMPARE(entity->expiredAtTime(), kNow);
        const ql::EnglishDateTexts texts;
        QCOMPARE(entity->getTimeAgo(texts), texts.timeAgoHours(2));
        QCOMPARE(alert("{}")->createAtTime(), QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime));
        // No creation time counts as 1970, not as an unknown time.
        QVERIFY(alert("{}")->getTimeAgo(texts) != texts.timeUnknown());
        // The clock is a local object, so DateUtil lets go of it before it is destroyed.
        ql::DateUtil::setClock(nullptr);
    }

    // Rich text needs both a name containing "RTF" in capitals and a content type of exactly
    // "text/html"; the rows break one condition at a time.
    void richTextAttachment_data()
    {
        QTest::addColumn<QByteArray>("attachment");
        QTest::addColumn<bool>("richText");
        QTest::newRow("RTFEmail.html as text/html")
            << sq("{'id':'a','name':'RTFEmail.html','metadata':{'contentType':'text/html'}}") << true;
        QTest::newRow("other content type") << sq("{'id':'a','name':'RTFEmail.html','metadata':{'contentType':'text/plain'}}")
                                            << false;
        QTest::newRow("content type with parameters")
            << sq("{'id':'a','name':'RTFEmail.html','metadata':{'contentType':'text/html; charset=utf-8'}}") << false;
        QTest::newRow("rtf in lower case") << sq("{'id':'a','name':'rtfEmail.html','metadata':{'contentType':'text/html'}}")
                                           << false;
        // The letters may stand anywhere in the name, and the ending does not have to be .html.
        QTest::newRow("RTF inside the name")
            << sq("{'id':'a','name':'MyRTF.htm','metadata':{'contentType':'text/html'}}") << true;
        QTest::newRow("no metadata") << sq("{'id':'a','name':'RTFEmail.html'}") << false;
        QTest::newRow("no name") << sq("{'id':'a','metadata':{'contentType':'text/html'}}") << false;
    }

    void richTextAttachment()
    {
        QFETCH(QByteArray, attachment);
        QFETCH(bool, richText);
        // The plain file comes first and stays in the other list in every row, so that list has an
        // entry to check at the end.
        const auto entity = alert(("{'attachments':[{'id':'x','name':'plan.pdf'}," + attachment + "]}").constData());
        QCOMPARE(entity->richTextAttachment().has_value(), richText);
        // An attachment that is not rich text stays among the others, which makes two; a rich text
        // one is taken out of them.
        QCOMPARE(entity->otherAttachments().size(), richText ? 1 : 2);
        if (richText)
            QCOMPARE(*entity->richTextAttachment(), AttachmentModel::fromJson(ql::json::parse(attachment)));
        QCOMPARE(entity->otherAttachments().first().name, u"plan.pdf"_s);
    }

    void attachmentLists()
    {
        const auto none = alert("{}");
        // The record holds its attachments as an optional; the entity has an empty list when they
        // are absent.
        QVERIFY(none->attachments.isEmpty());
        QVERIFY(!none->richTextAttachment());
        QVERIFY(none->otherAttachments().isEmpty());
        // An attachment without id is neither listed nor, unless rich text, anything else.
        const auto two =
            alert("{'attachments':[{'name':'no id'},{'id':'b','name':'RTF.html','metadata':{'contentType':'text/html'}},"
                  "{'id':'c','name':'RTF2.html','metadata':{'contentType':'text/html'}}]}");
        // The first entry is dropped for want of an id. Both RTF files are kept out of the list
        // too, although only the first of them is returned as the rich text.
        QCOMPARE(two->otherAttachments().size(), 0);
        QCOMPARE(two->richTextAttachment()->id, u"b"_s);
    }

    void mappingKeepsEverythingButTheSender()
    {
        const QByteArray source = ql::test::dataFixture("message_full.json");
        const auto model = MessageDetailModel::fromJson(ql::json::parse(source));
        const auto entity = toEntity(model);
        QCOMPARE(entity->id, model.id);
        QCOMPARE(entity->incidentId, model.incidentId);
        // The incident id keeps its number as received; an incident's own id, by contrast, is cut
        // to an integer.
        QVERIFY(!entity->incidentId->isInteger());
        QCOMPARE(entity->conferenceInfo, model.conferenceInfo);
        QCOMPARE(entity->replies, model.replies);
        QCOMPARE(entity->setting, model.setting);
        QCOMPARE(entity->state, model.state);
        QCOMPARE(entity->images, model.images);
        QCOMPARE(entity->attachments, *model.attachments);
        QCOMPARE(entity->audios, model.audios);
        QCOMPARE(entity->surveys, model.surveys);
        QCOMPARE(entity->surveyResults, model.surveyResults);
        QCOMPARE(entity->location, model.location);
        QCOMPARE(entity->createdAt, model.createdAt);
        QCOMPARE(entity->expiredAt, model.expiredAt);
        QCOMPARE(entity->ittl, model.ittl);
        // The mapping leaves this member empty even though the attachments are carried over.
        QVERIFY(!entity->richTextFile);

        // The inbox changes the state in place: every holder of the entity sees it.
        const MessageDetailEntityPtr held = entity;
        // Both pointers share one entity. Only the state inside it is replaced, so the change
        // shows through the other pointer as well.
        entity->state = entity->state->copyWith(true);
        QCOMPARE(held->state->read, true);
    }

    void incidentListsTheLastAlertFirst()
    {
        const auto incident = toEntity(IncidentDetailModel::fromJson(
            j("{'id':12.9,'name':'Flood','serviceType':'S','incidentStatus':'OPEN','incidentClosedDate':5,'incidentDuration':60,"
              "'messages':[{'id':'1'},{'id':'2'},{'id':'3'}]}")));
        // The fraction is cut off, not rounded: 12.9 becomes 12.
        QCOMPARE(incident.id, 12);
        QCOMPARE(incident.incidentStatus, u"OPEN"_s);
        QCOMPARE(incident.incidentClosedDate, 5);
        QCOMPARE(incident.incidentDuration, 60);
        QCOMPARE(incident.messages.size(), 3);
        // The mapping reverses the order of the record: 1, 2, 3 becomes 3, 2, 1.
        QCOMPARE(incident.messages[0]->id, u"3"_s);
        QCOMPARE(incident.messages[2]->id, u"1"_s);
        QVERIFY(toEntity(IncidentDetailModel::fromJson(j("{}"))).messages.isEmpty());
    }
};

#include "tst_message_rules.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because the macro defines main(); no GUI application is created.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestMessageRules)
