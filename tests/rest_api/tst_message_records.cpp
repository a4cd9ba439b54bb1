/*
 * Checks how message, reply, incident and sender records are read from JSON and written back. The
 * tests parse a small JSON text or a fixture with fromJson(), look at the fields, then often write
 * the record with toJson() and compare the text or parse it again. Together they fix the
 * difference between absent, null and empty values, the exact form of dates, and what counts as
 * equal. Expected local times hold only in the time zone named below.
 */
#include "record_test_util.h"

#include "ql_rest_api/models/responses/ql_incident_detail_dto.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::json::Json;
using ql::test::j;
using ql::test::text;

// Runs with TZ=Asia/Kolkata (UTC+05:30), so local and UTC fields differ.

namespace {

// The tests add or replace single keys on this object, so a difference in the result comes from
// that key alone. Here createdAt is a number, milliseconds since the epoch.
Json minimalMessage()
{
    return j("{'id': 'm', 'title': 't', 'body': 'b', 'createdAt': 0}");
}

} // namespace

class TestMessageRecords : public QObject {
    Q_OBJECT

private slots:
    // The underscore keeps this slot from hiding the free function minimalMessage(), which the
    // class calls by its plain name.
    void minimalMessage_()
    {
        const auto message = QLMessageDto::fromJson(minimalMessage());
        QCOMPARE(message.createdAt, QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime));
        // QDateTime equality compares the moment only, so the time spec needs a check of its own.
        QVERIFY(message.createdAt.timeSpec() == Qt::LocalTime);
        QVERIFY(!message.priority && !message.enableIncidentChat);
        // Missing lists are read as empty here, while the missing members below, replies among
        // them, stay absent.
        QVERIFY(message.images.isEmpty() && message.attachments.isEmpty() && message.surveys.isEmpty()
                && message.audios.isEmpty());
        QVERIFY(!message.replies && !message.surveyResults && !message.setting && !message.state && !message.conferenceInfo
                && !message.lastModifiedDate);

        const Json written = message.toJson();
        QStringList keys;
        for (const auto& [key, value] : written.items())
            keys << QString::fromStdString(key);
        // Absent members are still written, as null, and the keys keep the order of insertion. A
        // sorted object would start with "attachments".
        QCOMPARE(keys, (QStringList {u"id"_s, u"title"_s, u"body"_s, u"createdAt"_s, u"priority"_s, u"lastModifiedDate"_s,
                                     u"conferenceInfo"_s, u"enableIncidentChat"_s, u"replies"_s, u"setting"_s, u"state"_s,
                                     u"images"_s, u"attachments"_s, u"surveys"_s, u"audios"_s, u"surveyResults"_s}));
        // 0 ms is 00:00 UTC, which is 05:30 on the local clock at UTC+05:30.
        QCOMPARE(text(written["createdAt"]), "\"1970-01-01T05:30:00.000Z\""_ba);
        QVERIFY(written["replies"].is_null());
        QCOMPARE(text(written["images"]), "[]"_ba);
    }

    void replyDefaultsDifferFromTheMessage()
    {
        const auto reply = QLReplyMessage::fromJson(j("{'setting': {}, 'state': {}}"));
        QVERIFY(!reply.priority);
        // In a reply, missing images stay absent and are written as null, while missing
        // attachments become an empty list. In a message both become empty lists.
        QVERIFY(!reply.images);
        QVERIFY(reply.attachments.isEmpty());
        // An empty object gives a present record with default values, unlike a missing key.
        QCOMPARE(*reply.setting, QLNotificationSettings {});
        QCOMPARE(*reply.state, QLNotificationState {});
        QCOMPARE(text(reply.toJson()["images"]), "null"_ba);
        QCOMPARE(text(reply.toJson()["attachments"]), "[]"_ba);
    }

    // ISO text dates keep what the server wrote, microseconds included.
    void isoDates_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("utc with microseconds") << "2024-03-05T10:15:00.123456Z"_ba
                                               << "2024-03-05T10:15:00.123456Z"_ba;
        QTest::newRow("utc, zero microseconds dropped") << "2024-03-05T10:15:00.123000Z"_ba
                                                        << "2024-03-05T10:15:00.123Z"_ba;
        // Without a zone the time is local and not shifted; the fraction .5 is filled up to three
        // digits.
        QTest::newRow("local stays local") << "2024-03-05T10:15:00.5"_ba
                                           << "2024-03-05T10:15:00.500"_ba;
        // 10:15 at +02:00 is 08:15 UTC. The 7 microseconds survive, so six digits are written.
        QTest::newRow("offset becomes utc") << "2024-03-05T10:15:00.000007+02:00"_ba
                                            << "2024-03-05T08:15:00.000007Z"_ba;
        // A bare date is read as local midnight and written with its time.
        QTest::newRow("date only") << "2024-03-05"_ba
                                   << "2024-03-05T00:00:00.000"_ba;
    }

    void isoDates()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        Json json = minimalMessage();
        json["createdAt"] = "2024-03-05T10:15:00.000Z";
        json["lastModifiedDate"] = input.toStdString();
        const auto message = QLMessageDto::fromJson(json);
        QCOMPARE(QByteArray::fromStdString(message.toJson()["lastModifiedDate"].get<std::string>()), output);
        QCOMPARE(QLMessageDto::fromJson(message.toJson()), message);
    }

    void microsecondsTakePartInEquality()
    {
        Json a = minimalMessage();
        Json b = minimalMessage();
        // Both values share millisecond 123, which is as fine as QDateTime goes, so equality has
        // to compare the microseconds separately.
        a["lastModifiedDate"] = "2024-03-05T10:15:00.123456Z";
        b["lastModifiedDate"] = "2024-03-05T10:15:00.123457Z";
        QVERIFY(QLMessageDto::fromJson(a) != QLMessageDto::fromJson(b));
        b["lastModifiedDate"] = "2024-03-05T10:15:00.123456";
        QVERIFY(QLMessageDto::fromJson(a) != QLMessageDto::fromJson(b)); // utc and local differ
    }

    void incidentRoundTrip()
    {
        const auto incident = QLIncidentDetailDto::fromJson(ql::json::parse(ql::test::fixture("incident_detail.json")));
        QCOMPARE(incident.incidentDuration, 90);
        QVERIFY(!incident.incidentClosedDate);
        QCOMPARE(incident.messages->size(), 1);
        const QLMessageDto& message = incident.messages->at(0);
        QCOMPARE(message.replies->at(0).incidentDuration, 90);
        // The value is 2024-03-05 10:11:12 UTC in milliseconds.
        QCOMPARE(message.replies->at(0).state->readAt->toMSecsSinceEpoch(), Q_INT64_C(1709633472000));
        QCOMPARE(message.replies->at(0).belongTo->orgnizationId, 90210);
        QCOMPARE(*message.images[1].id, u"img-3"_s);

        // Going through text covers the serializer and parser too. Equal records must also hash
        // alike, or lookups in a QHash or QSet would miss them.
        const auto again = QLIncidentDetailDto::fromJson(ql::json::parse(text(incident.toJson())));
        QCOMPARE(again, incident);
        QCOMPARE(qHash(again), qHash(incident));
        QCOMPARE(text(again.toJson()), text(incident.toJson()));
    }

    void incidentListsAndTimes()
    {
        const auto bare = QLIncidentDetailDto::fromJson(j("{'incidentClosedDate': 0}"));
        QVERIFY(!bare.messages);
        // Zero counts as a real closing date; an absent value would not equal 0.
        QCOMPARE(bare.incidentClosedDate, 0);
        const Json written = bare.toJson();
        // All eleven keys are written even though only one was given.
        QCOMPARE(written.size(), size_t(11));
        QVERIFY(written["messages"].is_null());
        QVERIFY(QLIncidentDetailDto::fromJson(j("{'messages': []}")).messages->isEmpty());
        QVERIFY(QLIncidentDetailDto::fromJson(j("{'messages': []}")) != bare);
    }

    void orderMatters()
    {
        Json a = minimalMessage();
        a["images"] = j("[{'id': '1'}, {'id': '2'}]");
        Json b = a;
        b["images"] = j("[{'id': '2'}, {'id': '1'}]");
        QVERIFY(QLMessageDto::fromJson(a) != QLMessageDto::fromJson(b));
        Json c = minimalMessage();
        // An empty reply list is not equal to a missing one.
        c["replies"] = Json::array();
        QVERIFY(QLMessageDto::fromJson(c) != QLMessageDto::fromJson(minimalMessage()));
    }

    void integersTruncate()
    {
        // Fractions are cut towards zero: 12.9 gives 12 and -3.5 gives -3, where rounding down
        // would give -4.
        const auto sender = QLSender::fromJson(j("{'longId': 12.9, 'longContactId': -3.5}"));
        QCOMPARE(sender.longId, 12);
        QCOMPARE(sender.longContactId, -3);
    }
};

#include "tst_message_records.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestMessageRecords)
