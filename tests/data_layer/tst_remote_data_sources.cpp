// The scheduling and travel data sources and repositories against the fake member API: paths, raw
// queries, headers and bodies exactly as sent, answers read into records, and a moved base address.

#include "data/datasources/remote/scheduling/scheduling_remote_data_sources.h"
#include "data/repositories/scheduling_repository_impl.h"
#include "data/repositories/travel_itinerary_repository_impl.h"
#include "rest_api/pipeline_fixture.h"
#include "rest_api/rest_test_support.h"
#include "rest_api/sample_routes.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data::scheduling;
using namespace ql::data::travel;
using ql::test::FakeApiServer;
using ql::test::RecordedRequest;
using ql::test::Reply;
using ql::test::run;

namespace {

// The travel reader needs the message member even when it is empty; without it the whole answer is
// refused, as a test below shows.
const QByteArray kEmptyList = "{\"status\":200,\"message\":\"\",\"code\":0,\"data\":[]}";
const QByteArray kCount = "{\"status\":200,\"message\":\"OK\",\"code\":0,\"data\":{\"count\":2}}";
// A trip end and a segment end (the same members are required of both).
const QByteArray kPlace = "{\"dateTime\":\"2027-01-10T08:00:00Z\",\"country\":\"GB\",\"countryName\":\"United Kingdom\","
                          "\"city\":\"London\",\"longitude\":0,\"latitude\":0}";

// Builds one itinerary as JSON. Without a destination the toLocation member is left out
// altogether, which makes the entry unreadable because that member is required.
QByteArray trip(const QByteArray& pnr, bool withDestination = true)
{
    return "{\"pnrLocator\":\"" + pnr + "\",\"fromLocation\":" + kPlace
           + (withDestination ? ",\"toLocation\":" + kPlace : QByteArray())
           + ",\"itineraryStartDate\":\"2027-01-10T08:00:00Z\",\"itineraryEndDate\":\"2027-01-12T08:00:00Z\"}";
}

// Builds one trip segment as JSON. The start is inserted as raw JSON, so a caller can pass
// something that is no place, such as the quoted text "LHR".
QByteArray leg(int id, const QByteArray& start = kPlace)
{
    return "{\"type\":\"Air\",\"externalSegmentId\":" + QByteArray::number(id) + ",\"fromLocation\":" + start
           + ",\"toLocation\":" + kPlace + "}";
}

// Wraps entries that the caller has already joined with commas, since nothing is added between
// them here.
QByteArray travelList(const QByteArray& entries)
{
    return "{\"status\":200,\"message\":\"\",\"code\":0,\"data\":[" + entries + "]}";
}

// Answers both the creation and the update. The null entry and the error sit beside a good entry,
// to show that one answer can carry all three.
const QByteArray kWriteAnswer = "{\"data\":[{\"id\":7,\"status\":\"ACTIVE\"},null],\"errors\":[{\"detail\":\"Overlaps\"}]}";

// Exactly which of the two ids is set differs between the callers; an id left empty is still
// written to the body, as null.
StaffSubstitutionRequest request(std::optional<qint64> calendarId, std::optional<qint64> contactId)
{
    // QMap keeps its keys sorted, so "from" goes out before "to" and "end" before "start",
    // whatever order they are listed in. The expected bodies below rely on this.
    return StaffSubstitutionRequest {
        .type = u"staffSubstitution"_s,
        .calendarId = calendarId,
        .contactId = contactId,
        .recurrence =
            Recurrence {.type = u"ical"_s,
                        .datesApplicable = QMap<QString, QString> {{u"from"_s, u"2024-05-06"_s}, {u"to"_s, u"2024-05-06"_s}},
                        .event =
                            QMap<QString, QString> {{u"end"_s, u"2024-05-06T17:00:00"_s}, {u"start"_s, u"2024-05-06T08:00:00"_s}},
                        .rrule = std::nullopt},
        .staffAssignment = std::nullopt,
        .timeZoneString = u"Europe/Berlin"_s,
    };
}

} // namespace

// Each test registers answers on a fake server, calls a repository taken from the provider
// container and then checks the result and the recorded request.
class TestRemoteDataSources : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for every data row, so requests
    // recorded in one row do not count in the next.
    void init() { QVERIFY(m_apis.start()); }
    void cleanup() { m_apis.stop(); }

    // The pages ask for May 2024 alone with its first day and the first day of June; the texts go out
    // unchanged, an equal start and end too.
    void eventsQuery_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QByteArray>("rawQuery");
        // The end is the first day after the wanted month, and it is sent as given.
        QTest::newRow("May 2024") << u"2024-05-01"_s << u"2024-06-01"_s << "start=2024-05-01&end=2024-06-01"_ba;
        QTest::newRow("same day") << u"2024-05-01"_s << u"2024-05-01"_s << "start=2024-05-01&end=2024-05-01"_ba;
    }

    void eventsQuery()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QByteArray, rawQuery);
        // The answer is registered for a method and a path; the query is not part of the match and
        // is checked on the recorded request instead.
        m_apis.us->on("GET", "/api/v2/scheduling/events", Reply::json(200, "{\"data\":[{\"id\":\"ev-1\",\"type\":\"shift\"}]}"));
        // run() gives back the result of the asynchronous call or throws its failure, so the tests
        // can read like plain sequential code.
        const auto events = run(repository()->getSchedulingEventsData(start, end));
        QCOMPARE(events.data->size(), 1);
        // Compared before decoding, so the order of the parameters and the way they are escaped
        // are checked too.
        QCOMPARE(m_apis.us->requests().last().rawQuery, rawQuery);
    }

    void contactSearchQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<qint64>("page");
        QTest::addColumn<QByteArray>("rawQuery");
        // The umlaut is escaped as its two UTF-8 bytes, C3 and BC, and the blank as %20, not as a
        // plus sign.
        QTest::newRow("blank and umlaut") << u"Jürgen M"_s << qint64(1) << "quickSearchName=J%C3%BCrgen%20M&pageNo=1"_ba;
        // An empty search text still sends its parameter, with nothing after the equals sign.
        QTest::newRow("empty search") << QString() << qint64(1) << "quickSearchName=&pageNo=1"_ba;
        // Left unescaped, the ampersand and the equals sign would split the text into further
        // parameters, and many servers would read the plus sign as a blank.
        QTest::newRow("reserved characters") << u"a+b/c&d=e"_s << qint64(12) << "quickSearchName=a%2Bb%2Fc%26d%3De&pageNo=12"_ba;
    }

    void contactSearchQuery()
    {
        QFETCH(QString, search);
        QFETCH(qint64, page);
        QFETCH(QByteArray, rawQuery);
        m_apis.us->on("GET", "/api/v2/contacts", Reply::json(200, "{\"data\":[{\"id\":\"5\"}],\"totalPageCount\":3.0}"));
        const auto contacts = run(repository()->getContacts(search, page));
        // The server may write the count as 3.0; it is read as the integer 3.
        QCOMPARE(contacts.totalPageCount, 3);
        QCOMPARE(m_apis.us->requests().last().rawQuery, rawQuery);
        // Decoding the first parameter must give back the original text, which shows that the
        // escaping loses nothing.
        QCOMPARE(ql::net::decodeQuery(m_apis.us->requests().last().rawQuery).value(0).second, search);
    }

    // "{}" answers are not failures: every list is absent.
    void emptyAnswersGiveAbsentLists()
    {
        // An answer of "{}" is a valid object without members, so the optionals of the result stay
        // empty instead of the call failing.
        m_apis.us->on("GET", "/api/v2/scheduling/calendars", Reply::json(200, "{}"));
        m_apis.us->on("GET", "/api/v2/scheduling/events", Reply::json(200, "{}"));
        m_apis.us->on("GET", "/api/v2/contacts", Reply::json(200, "{}"));
        m_apis.us->on("GET", "/api/v2/scheduling/staff-substitutions", Reply::json(200, "{}"));
        const auto repo = repository();
        QVERIFY(!run(repo->getCalendarsData()).data);
        QVERIFY(!run(repo->getSchedulingEventsData(u"2024-05-01"_s, u"2024-06-01"_s)).data);
        const auto contacts = run(repo->getContacts(QString(), 1));
        QVERIFY(!contacts.data && !contacts.totalPageCount);
        const auto substitutions = run(repo->getStaffSubstitutions());
        QVERIFY(!substitutions.data && !substitutions.included);

        // Requests are recorded in the order they were sent, so the first one belongs to the
        // calendars.
        const RecordedRequest calendars = m_apis.us->requests().first();
        QCOMPARE(calendars.method, "GET"_ba);
        QCOMPARE(calendars.rawTarget, "/api/v2/scheduling/calendars"_ba);
        // Checked separately so that a question mark with nothing after it would also be noticed.
        QVERIFY(!calendars.hasQuery);
        // These two headers belong to the travel requests; scheduling requests go out without
        // them.
        for (const RecordedRequest& sent : m_apis.us->requests())
            QVERIFY(!sent.hasHeader("X-QL-Source-System-Id") && !sent.hasHeader("IndividualAccountId"));
    }

    void failuresReachTheCaller()
    {
        // The replies are used up one per call: an object where the list belongs, a list where the
        // outer object belongs, an empty body with status 200, and a server error. The first three
        // cannot be read and give a TypeError; only the last is an HttpFailure.
        m_apis.us->on("GET", "/api/v2/scheduling/calendars",
                      {Reply::json(200, "{\"data\":{\"id\":42}}"), Reply::json(200, "[]"), Reply {200}, Reply::json(500, "{}")});
        const auto repo = repository();
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(repo->getCalendarsData()));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(repo->getCalendarsData()));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(repo->getCalendarsData()));
        // The body "{}" would be acceptable with status 200, so it is the status alone that makes
        // this call fail.
        QVERIFY_THROWS_EXCEPTION(ql::rest::HttpFailure, run(repo->getCalendarsData()));
    }

    void substitutionList()
    {
        m_apis.us->on("GET", "/api/v2/scheduling/staff-substitutions",
                      Reply::json(200, "{\"data\":[{\"id\":3,\"staffAssignment\":{\"type\":\"contact\",\"contactIds\":[12.0]}}],"
                                       "\"included\":[{\"id\":12,\"firstName\":\"Ana\"}]}"));
        const auto list = run(repository()->getStaffSubstitutions());
        // A contact id written as 12.0 is read as the integer 12.
        QCOMPARE(list.data->at(0).staffAssignment->contactIds, QList<qint64> {12});
        QCOMPARE(list.included->at(0).firstName, u"Ana"_s);
        const RecordedRequest sent = m_apis.us->requests().last();
        // Both field names travel in one parameter, so the comma between them is escaped as %2C.
        QCOMPARE(sent.rawQuery, "fields=timeZoneString%2CorganizationId"_ba);
        QVERIFY(sent.body.isEmpty());
    }

    // One malformed entry of a list is skipped with a warning naming it; the rest of the list is read.
    void unreadableEntryIsSkipped_data()
    {
        // The reader column picks the repository call, and ids lists what must be left after the
        // skip, in order. The warning column holds only the beginning of the line, up to the
        // reason that follows it.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("warning");
        // Calendar ids are numbers, so the text "2" makes the entry unreadable. The warning still
        // names it, so the id is taken from the raw entry. The index counts from 0 in the list as
        // the server sent it.
        QTest::newRow("calendar with a text id")
            << u"calendars"_s << "/api/v2/scheduling/calendars"_ba
            << "{\"data\":[{\"id\":1},{\"id\":\"2\",\"name\":\"Ward B\"},{\"id\":3}]}"_ba << QStringList {u"1"_s, u"3"_s}
            << u"[SchedulingRemoteDataSource]  Skipped the unreadable calendar at index 1 (id 2): "_s;
        QTest::newRow("event whose start is a number")
            << u"events"_s << "/api/v2/scheduling/events"_ba
            << "{\"data\":[{\"id\":\"e1\",\"start\":\"2025-03-01T09:00:00Z\"},{\"id\":\"e2\",\"start\":1740819600},"
               "{\"id\":\"e3\",\"start\":\"2025-03-03T09:00:00Z\"}]}"_ba
            << QStringList {u"e1"_s, u"e3"_s}
            << u"[SchedulingRemoteDataSource]  Skipped the unreadable scheduling event at index 1 (id e2): "_s;
        // A null entry has no id to report, so the warning gives the index alone.
        QTest::newRow("event that is null")
            << u"events"_s << "/api/v2/scheduling/events"_ba
            << "{\"data\":[null,{\"id\":\"e2\"}]}"_ba << QStringList {u"e2"_s}
            << u"[SchedulingRemoteDataSource]  Skipped the unreadable scheduling event at index 0: "_s;
        // Contact ids are texts, unlike calendar ids; here the numeric first name is what makes
        // the entry unreadable.
        QTest::newRow("contact with a number name")
            << u"contacts"_s << "/api/v2/contacts"_ba
            << "{\"data\":[{\"id\":\"11\",\"firstName\":5},{\"id\":\"12\"}],\"totalPageCount\":2}"_ba << QStringList {u"12"_s}
            << u"[SchedulingRemoteDataSource]  Skipped the unreadable contact at index 0 (id 11): "_s;
        // The included contacts are listed after the substitutions with a "c" in front, which
        // shows that a bad substitution does not affect them.
        QTest::newRow("substitution with a text calendar")
            << u"substitutions"_s << "/api/v2/scheduling/staff-substitutions"_ba
            << "{\"data\":[{\"id\":3},{\"id\":4,\"calendarId\":\"x\"},{\"id\":5}],\"included\":[{\"id\":12}]}"_ba
            << QStringList {u"3"_s, u"5"_s, u"c12"_s}
            << u"[SchedulingRemoteDataSource]  Skipped the unreadable staff substitution at index 1 (id 4): "_s;
        // The reverse case: the entry [12] is no object and has no id to name, and the
        // substitutions are still read in full.
        QTest::newRow("included contact that is a list")
            << u"substitutions"_s << "/api/v2/scheduling/staff-substitutions"_ba
            << "{\"data\":[{\"id\":3}],\"included\":[[12],{\"id\":13}]}"_ba << QStringList {u"3"_s, u"c13"_s}
            << u"[SchedulingRemoteDataSource]  Skipped the unreadable included contact at index 0: "_s;
        // For an itinerary the id in the warning is its locator. The entry fails because a trip
        // must have a destination.
        QTest::newRow("upcoming trip without destination")
            << u"upcoming"_s << "/api/v2/travel/itineraries"_ba
            << travelList(trip("AAA") + "," + trip("BAD", false) + "," + trip("CCC")) << QStringList {u"AAA"_s, u"CCC"_s}
            << u"[TravelRemoteDataSource]  Skipped the unreadable itinerary at index 1 (id BAD): "_s;
        // Past trips come from the same path as upcoming ones and differ only in the query, so the
        // reader column decides which call is made.
        QTest::newRow("past trip without destination")
            << u"past"_s << "/api/v2/travel/itineraries"_ba << travelList(trip("BAD", false) + "," + trip("BBB"))
            << QStringList {u"BBB"_s} << u"[TravelRemoteDataSource]  Skipped the unreadable itinerary at index 0 (id BAD): "_s;
        // The start of the second segment is a text where an object is needed; its id can still be
        // read for the warning.
        QTest::newRow("segment with a start that is no place")
            << u"segments"_s << "/api/v2/travel/itineraries/AAA/segments"_ba
            << travelList(leg(1) + "," + leg(2, "\"LHR\"") + "," + leg(3)) << QStringList {u"1"_s, u"3"_s}
            << u"[TravelRemoteDataSource]  Skipped the unreadable segment at index 1 (id 2): "_s;
    }

    void unreadableEntryIsSkipped()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, ids);
        QFETCH(QString, warning);
        // Capturing has to begin before the call, because the warning is written while the answer
        // is being read.
        auto sink = ql::test::captureLog();
        m_apis.us->on("GET", path, Reply::json(200, answer));
        const auto repo = repository();
        QStringList read;
        // One unreadable entry must not fail the call, so an exception from any reader ends the
        // test with its message.
        try {
            if (reader == u"calendars"_s) {
                const CalendarData calendars = run(repo->getCalendarsData());
                // An entry without an id would show up as -1 and so fail the comparison with the
                // expected ids.
                for (const Calendar& calendar : *calendars.data)
                    read << QString::number(calendar.id.value_or(-1));
            } else if (reader == u"events"_s) {
                const SchedulingEventData events = run(repo->getSchedulingEventsData(u"2025-03-01"_s, u"2025-04-01"_s));
                for (const SchedulingEvent& event : *events.data)
                    read << event.id.value_or(QString());
            } else if (reader == u"contacts"_s) {
                const SearchedContactData page = run(repo->getContacts(QString(), 1));
                // The page count is taken from the answer and does not shrink when a contact is
                // skipped.
                QCOMPARE(page.totalPageCount, 2);
                for (const SearchedContact& contact : *page.data)
                    read << contact.id.value_or(QString());
            } else if (reader == u"substitutions"_s) {
                const StaffSubstitutionData list = run(repo->getStaffSubstitutions());
                for (const StaffSubstitution& entry : *list.data)
                    read << QString::number(entry.id.value_or(-1));
                for (const Contact& contact : *list.included)
                    read << u"c"_s + QString::number(contact.id.value_or(-1));
            } else if (reader == u"upcoming"_s || reader == u"past"_s) {
                // The dates and accounts are mere fillers here, because the registered answer
                // depends on the path alone.
                const TravelItineraries trips =
                    reader == u"upcoming"_s
                        ? run(travel()->getUpcomingTravelItineraries(u"d"_s, u"QLX"_s, u"a"_s))
                        : run(travel()->getPastTravelItineraries(u"d"_s, u"lt"_s, u"desc"_s, u"QLX"_s, u"a"_s));
                QCOMPARE(trips.status, 200);
                for (const Itinerary& itinerary : trips.data)
                    read << itinerary.pnrLocator;
            } else {
                // Any other reader name ends up here, so a new row needs a branch of its own above
                // unless it reads segments.
                const ItinerarySegmentsResponseModel legs = run(travel()->getItineraryDetails(u"AAA"_s, u"QLX"_s));
                for (const TravelSegment& leg : legs.data)
                    read << QString::number(leg.externalSegmentId.value_or(-1));
            }
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(read, ids);
        // The first count proves that exactly one entry was skipped; the second proves that it was
        // the expected one, with the right source, index and id.
        QCOMPARE(sink->count(u"Skipped the unreadable"_s), 1);
        QCOMPARE(sink->count(warning), 1);
    }

    void substitutionWrites()
    {
        // The three operations share one path and are told apart by their method.
        m_apis.us->on("POST", "/api/v2/scheduling/staff-substitutions", Reply::json(200, kWriteAnswer));
        m_apis.us->on("PUT", "/api/v2/scheduling/staff-substitutions", Reply::json(200, kWriteAnswer));
        m_apis.us->on("DELETE", "/api/v2/scheduling/staff-substitutions", Reply::json(200, "{\"data\":[],\"errors\":null}"));
        const auto repo = repository();

        const auto deleted = run(repo->deleteStaffSubstitutions({12, 34}));
        // An empty list is present but has no entries, whereas a null in the errors member counts
        // as absent.
        QVERIFY(deleted.data->isEmpty() && !deleted.errors);
        RecordedRequest sent = m_apis.us->requests().last();
        QCOMPARE(sent.method, "DELETE"_ba);
        QCOMPARE(sent.rawPath, "/api/v2/scheduling/staff-substitutions"_ba);
        // All ids go into one parameter, joined with a comma that is escaped as %2C, and the body
        // stays empty.
        QCOMPARE(sent.rawQuery, "id=12%2C34"_ba);
        QVERIFY(sent.body.isEmpty());

        StaffSubstitutionUpdateRequestData update;
        // Inserted in the opposite order to the expected body: the entries go out sorted by key,
        // so "7" comes before "9".
        update.data.insert(u"9"_s, request(std::nullopt, 21));
        update.data.insert(u"7"_s, request(4, std::nullopt));
        const auto updated = run(repo->updateStaffSubstitutions(update));
        // A null in the answer to a write keeps its place as an empty entry, so the list has two
        // entries. The lists read with GET skip such an entry instead.
        QCOMPARE(updated.data->size(), 2);
        QVERIFY(!updated.data->at(1));
        QCOMPARE(updated.errors->at(0)->detail, u"Overlaps"_s);
        sent = m_apis.us->requests().last();
        QCOMPARE(sent.method, "PUT"_ba);
        QVERIFY(!sent.hasQuery);
        QCOMPARE(sent.header("Content-Type"), "application/json"_ba);
        // Shared by the three expected entries. The missing recurrence rule is written as null and
        // not left out.
        const QByteArray recurrence = "\"recurrence\":{\"type\":\"ical\",\"datesApplicable\":{\"from\":\"2024-05-06\","
                                      "\"to\":\"2024-05-06\"},\"event\":{\"end\":\"2024-05-06T17:00:00\","
                                      "\"start\":\"2024-05-06T08:00:00\"},\"rrule\":null}";
        // Compared byte for byte, so the order of the members matters as well. The update sends an
        // object that maps each substitution id to its new values.
        QCOMPARE(sent.body, "{\"data\":{\"7\":{\"type\":\"staffSubstitution\",\"calendarId\":4,\"contactId\":null," + recurrence
                                + ",\"staffAssignment\":null,\"timeZoneString\":\"Europe/Berlin\"},"
                                  "\"9\":{\"type\":\"staffSubstitution\",\"calendarId\":null,\"contactId\":21,"
                                + recurrence + ",\"staffAssignment\":null,\"timeZoneString\":\"Europe/Berlin\"}}}");

        // A creation has no ids yet, so it sends a plain list instead of the object keyed by id.
        run(repo->createStaffSubstitutions(StaffSubstitutionRequestData {{request(4, std::nullopt)}}));
        sent = m_apis.us->requests().last();
        QCOMPARE(sent.method, "POST"_ba);
        QCOMPARE(sent.body, "{\"data\":[{\"type\":\"staffSubstitution\",\"calendarId\":4,\"contactId\":null," + recurrence
                                + ",\"staffAssignment\":null,\"timeZoneString\":\"Europe/Berlin\"}]}");
    }

    // "IndividualAccountId" goes with the count and the lists, left out when none and empty when empty;
    // "X-QL-Source-System-Id" goes with every travel request.
    void travelHeaders_data()
    {
        QTest::addColumn<std::optional<QString>>("accountId");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("account") << std::optional(u"acc-1"_s) << true << "acc-1"_ba;
        // An optional that holds an empty text counts as given: the header is sent with nothing in
        // it. Only an optional without a value leaves the header out.
        QTest::newRow("empty account id") << std::optional(QString()) << true << QByteArray();
        QTest::newRow("no account id") << std::optional<QString>() << false << QByteArray();
    }

    void travelHeaders()
    {
        QFETCH(std::optional<QString>, accountId);
        QFETCH(bool, sent);
        QFETCH(QByteArray, value);
        m_apis.us->on("GET", "/api/v2/travel/itineraries/count", Reply::json(200, kCount));
        m_apis.us->on("GET", "/api/v2/travel/itineraries", Reply::json(200, kEmptyList));
        const auto repo = travel();
        QCOMPARE(run(repo->getTravelItinerariesCount(u"QLX"_s, accountId)).data.count, 2);
        QVERIFY(run(repo->getUpcomingTravelItineraries(u"2024-03-01T10:00:00Z"_s, u"QLX"_s, accountId)).data.isEmpty());
        run(repo->getPastTravelItineraries(u"2024-03-01T10:00:00Z"_s, u"lt"_s, u"desc"_s, u"QLX"_s, accountId));
        // One request per call, recorded in the order count, upcoming, past; the query checks
        // below use these positions.
        QCOMPARE(m_apis.us->requests().size(), 3);
        for (const RecordedRequest& request : m_apis.us->requests()) {
            QCOMPARE(request.header("X-QL-Source-System-Id"), "QLX"_ba);
            // An absent header and an empty one both read as an empty value, so their presence is
            // checked separately.
            QCOMPARE(request.hasHeader("IndividualAccountId"), sent);
            QCOMPARE(request.header("IndividualAccountId"), value);
        }
        QVERIFY(!m_apis.us->requests().at(0).hasQuery);
        // The colons of the time are escaped as %3A, while the hyphens stay as they are.
        QCOMPARE(m_apis.us->requests().at(1).rawQuery, "queryDate=2024-03-01T10%3A00%3A00Z"_ba);
        // The comparison and the sort order are sent only for past trips, after the date.
        QCOMPARE(m_apis.us->requests().at(2).rawQuery, "queryDate=2024-03-01T10%3A00%3A00Z&dateComparison=lt&orderBy=desc"_ba);
    }

    // The locator from the server is one path segment; the segments request never names the account.
    void segmentsPath_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QByteArray>("rawPath"); // empty: refused, nothing sent
        QTest::newRow("plain") << u"PNR123"_s << "/api/v2/travel/itineraries/PNR123/segments"_ba;
        // Unescaped, the slash would split the locator into two path segments and so address
        // another resource.
        QTest::newRow("slash") << u"AB/1"_s << "/api/v2/travel/itineraries/AB%2F1/segments"_ba;
        QTest::newRow("query and blank") << u"A?b c"_s << "/api/v2/travel/itineraries/A%3Fb%20c/segments"_ba;
        // Escaping cannot help here: dots are left as they are, and a segment of two dots means
        // one level up in a URL. The locator is therefore refused.
        QTest::newRow("parent") << u".."_s << QByteArray();
    }

    void segmentsPath()
    {
        QFETCH(QString, locator);
        QFETCH(QByteArray, rawPath);
        const auto repo = travel();
        if (rawPath.isEmpty()) {
            // The error comes before anything is sent, which the empty list of requests confirms.
            QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, run(repo->getItineraryDetails(locator, u"QLX"_s)));
            QVERIFY(m_apis.us->requests().isEmpty());
            return;
        }
        // Registered under the escaped path and matched as raw text, so that %2F and a real slash
        // remain different.
        m_apis.us->on("GET", rawPath, Reply::json(200, kEmptyList), FakeApiServer::PathMatch::Raw);
        QVERIFY(run(repo->getItineraryDetails(locator, u"QLX"_s)).data.isEmpty());
        const RecordedRequest sent = m_apis.us->requests().last();
        QCOMPARE(sent.rawPath, rawPath);
        QVERIFY(!sent.hasQuery);
        QCOMPARE(sent.header("X-QL-Source-System-Id"), "QLX"_ba);
        QVERIFY(!sent.hasHeader("IndividualAccountId"));
    }

    void travelAnswerWithoutMessageFails()
    {
        // The only thing absent is the message. A travel answer is read more strictly than a
        // scheduling one, where even "{}" is accepted.
        m_apis.us->on("GET", "/api/v2/travel/itineraries", Reply::json(200, "{\"status\":200,\"code\":0,\"data\":[]}"));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(travel()->getUpcomingTravelItineraries(u"d"_s, u"QLX"_s, u"a"_s)));
    }

    // The repositories are made once and look their data source up at every call: after the API
    // configuration moves to the other server, the next calls go there.
    void callsFollowTheBaseAddress()
    {
        // Both servers give the same answers, so which of them was called can be told only from
        // the recorded requests and the base addresses.
        for (FakeApiServer* server : {m_apis.us.get(), m_apis.eu.get()}) {
            server->on("GET", "/api/v2/scheduling/calendars", Reply::json(200, "{}"));
            server->on("DELETE", "/api/v2/scheduling/staff-substitutions", Reply::json(200, "{}"));
            server->on("GET", "/api/v2/travel/itineraries/count", Reply::json(200, kCount));
            server->on("GET", "/api/v2/travel/itineraries/X/segments", Reply::json(200, kEmptyList));
        }
        auto& container = *m_apis.fixture->container;
        const auto scheduling = repository();
        const auto travelRepository = travel();
        // Two calls go to the first server before the switch; they account for its final count of
        // 2.
        run(scheduling->getCalendarsData());
        run(travelRepository->getTravelItinerariesCount(u"QLX"_s, u"a"_s));
        // Kept across the switch, to compare the data source of a call that began earlier with the
        // one handed out afterwards.
        const auto before = container.read(calendarsRemoteDataSourceProvider);
        QCOMPARE(before->baseUrl(), m_apis.us->origin() + u"/api/v2"_s);

        container.notifier(ql::rest::qLDovrennaApiConfigProvider)->setRegion(ql::rest::QLRegion::eu);
        // Shared pointers compare by address, so this checks that the container still hands out
        // the very same repositories.
        QCOMPARE(container.read(schedulingRepositoryProvider), scheduling);
        QCOMPARE(container.read(travelItineraryRepositoryProvider), travelRepository);
        // Unlike the repositories, the data source is made anew for the new address.
        QCOMPARE(container.read(calendarsRemoteDataSourceProvider)->baseUrl(), m_apis.eu->origin() + u"/api/v2"_s);
        QCOMPARE(before->baseUrl(), m_apis.us->origin() + u"/api/v2"_s); // a call under way keeps its address
        run(scheduling->getCalendarsData());
        run(scheduling->deleteStaffSubstitutions({1}));
        run(travelRepository->getTravelItinerariesCount(u"QLX"_s, u"a"_s));
        run(travelRepository->getItineraryDetails(u"X"_s, u"QLX"_s));
        // The first server got nothing after the switch, and all four later calls reached the
        // second one, though they were made through the old repository pointers.
        QCOMPARE(m_apis.us->requests().size(), 2);
        QCOMPARE(m_apis.eu->requests().size(), 4);
    }

    // The standalone fake server's sample answers serve every scheduling and travel call for DEMO.
    void sampleDataServesEveryEndpoint()
    {
        QString error;
        // The reason for a failed setup is filled into the error text and printed with the
        // failure.
        QVERIFY2(ql::test::addSampleRoutes(*m_apis.us, &error), qPrintable(error));
        try {
            const auto repo = repository();
            QVERIFY(!run(repo->getCalendarsData()).data->isEmpty());
            QVERIFY(run(repo->getSchedulingEventsData(u"2026-12-01"_s, u"2027-01-01"_s)).data->size() >= 20);
            QVERIFY(!run(repo->getContacts(QString(), 1)).data->isEmpty());
            const auto substitutions = run(repo->getStaffSubstitutions());
            // The first substitution names its replacement by contact id, and the same contact
            // must come first among the included ones, or the sample could not show a name for it.
            const qint64 replacement = substitutions.data->at(0).staffAssignment->contactIds->at(0);
            QCOMPARE(substitutions.included->at(0).id, replacement);
            // The sample routes must answer writes too; the results need only hold an entry, as
            // the exact bodies are checked elsewhere.
            QVERIFY(
                !run(repo->createStaffSubstitutions(StaffSubstitutionRequestData {{request(1, std::nullopt)}})).data->isEmpty());
            StaffSubstitutionUpdateRequestData update;
            update.data.insert(u"9001"_s, request(1, std::nullopt));
            QVERIFY(!run(repo->updateStaffSubstitutions(update)).data->isEmpty());
            run(repo->deleteStaffSubstitutions({9001}));

            const auto trips = travel();
            QVERIFY(run(trips->getTravelItinerariesCount(u"QLX"_s, u"fake-account-0001"_s)).data.count >= 1);
            // The account id is an empty text here, so its header is sent without a value.
            const auto upcoming = run(trips->getUpcomingTravelItineraries(u"2026-12-14T00:00:00Z"_s, u"QLX"_s, u""_s));
            // Checked before the first trip is used below, because at(0) needs an entry.
            QVERIFY(!upcoming.data.isEmpty());
            // The result is not looked at: the call passes when it does not throw.
            run(trips->getPastTravelItineraries(u"2026-12-14T00:00:00Z"_s, u"lt"_s, u"desc"_s, u"QLX"_s, u""_s));
            // The locator comes from the list just read, so the samples for trips and segments
            // have to agree with each other.
            const auto segments = run(trips->getItineraryDetails(upcoming.data.at(0).pnrLocator, u"QLX"_s));
            QVERIFY(!segments.data.isEmpty());
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

private:
    // Asks the container each time. The container hands out one shared instance, so repeated calls
    // within a test give the same repository.
    std::shared_ptr<SchedulingRepository> repository() const
    {
        return m_apis.fixture->container->read(schedulingRepositoryProvider);
    }
    // The travel counterpart of repository(), read from the same container and shared in the same
    // way.
    std::shared_ptr<TravelItineraryRepository> travel() const
    {
        return m_apis.fixture->container->read(travelItineraryRepositoryProvider);
    }

    // Holds the two fake servers, us and eu, and the fixture with the provider container. It is
    // started and stopped around each test, so its members are usable only in between.
    ql::test::TwoRegionApis m_apis;
};

#include "tst_remote_data_sources.moc"

} // namespace QL_FILE_SCOPE

// Placed outside the namespace because the macro defines main(), hence the qualified class name.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestRemoteDataSources)
