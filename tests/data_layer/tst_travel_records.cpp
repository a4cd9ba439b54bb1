// The travel records: required members, numbers, date-times (the test runs in Europe/Paris), the two
// distinct location types and the text forms.

#include "data/models/travel/itinerary_segments.h"
#include "data/models/travel/travel_itineraries.h"
#include "rest_api/record_test_util.h"

#include <QTest>
#include <QTimeZone>

#include <concepts>
#include <functional>
#include <map>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data::travel;
using ql::test::j;
using ql::test::roundTrip;
using ql::test::sq;
using ql::test::text;

namespace {

// The members that place() starts from, without braces so that more can follow them. The text is
// single-quoted and is not JSON until sq() or j() has handled it.
const char* const kPlace = "'dateTime': '2024-03-01T10:00:00Z', 'country': 'FR', 'countryName': 'France', "
                           "'longitude': 2.35, 'latitude': 48.86";

// A location object with `extra` members added (or members replaced: later keys win when parsed).
QByteArray place(const char* extra = "")
{
    QByteArray object = QByteArray("{") + kPlace;
    // An empty `extra` must add nothing, since a trailing comma would make the object unparsable.
    if (*extra)
        object += QByteArray(", ") + extra;
    return object + '}';
}

// Takes the from-location as finished object text, so a row can vary that one place, while the
// to-location is the plain place(). `extra` is appended as in place().
QByteArray segmentWith(const QByteArray& from, const char* extra = "")
{
    QByteArray object = "{'type': 'Hotel', 'fromLocation': " + from + ", 'toLocation': " + place();
    if (*extra)
        object += QByteArray(", ") + extra;
    return object + '}';
}

// The end date carries an offset on purpose of equalityAndTextForms(): 18:30 at +01:00 has to be
// read as 17:30 UTC.
QByteArray itineraryWith(const QByteArray& from)
{
    return "{'pnrLocator': 'AB/1', 'fromLocation': " + from + ", 'toLocation': " + place()
           + ", 'itineraryStartDate': '2024-03-01T10:00:00Z', 'itineraryEndDate': '2024-03-04T18:30:00+01:00'}";
}

// Looks up the record's name, parses the text and lets roundTrip read the record and write it
// back. Exceptions from reading pass through to the caller, which is how readers() sees the
// failure rows.
QByteArray readAndWrite(const QString& record, const QByteArray& singleQuoted)
{
    // Built once, at the first call. The two location types need their namespace in the name,
    // because both are called Location and write their members in a different order.
    static const std::map<QString, std::function<QByteArray(const ql::json::Json&)>> readers {
        {u"TravelItineraries"_s, roundTrip<TravelItineraries>},
        {u"TravelItinerariesCountResponse"_s, roundTrip<TravelItinerariesCountResponse>},
        {u"ItinerarySegmentsResponseModel"_s, roundTrip<ItinerarySegmentsResponseModel>},
        {u"TravelSegment"_s, roundTrip<TravelSegment>},
        {u"itinerary::Location"_s, roundTrip<itinerary::Location>},
        {u"segment::Location"_s, roundTrip<segment::Location>},
    };
    // at() throws for a name that is not in the table, so a misspelt record in a row fails the
    // test instead of adding an empty reader.
    return readers.at(record)(ql::json::parse(ql::test::sq(singleQuoted.constData())));
}

} // namespace

// The _data slots fill the rows for the slot of the same name, which QTest then runs once per row.
// The remaining slots build their records by hand, because they compare two records or look at
// single members.
class TestTravelRecords : public QObject {
    Q_OBJECT

private slots:
    // The local rows of dateTimes() hold only in this zone. When this check fails, QTest runs none
    // of the test functions, so a wrong zone shows up here and not as odd date differences.
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), "Europe/Paris"_ba); }

    // Each row: the record, its JSON, and what it writes back, or the failure's kind.
    void readers_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written"); // "TypeError" or "FormatException" when the read fails

        // Held as a QByteArray to match the column's type: QTest stores a bare literal in a row as
        // a QString, which would not fit.
        const QByteArray typeError = "TypeError";
        QTest::newRow("empty itinerary list")
            << u"TravelItineraries"_s << "{'status': 200, 'message': '', 'code': 0, 'data': []}"_ba
            << sq("{'status':200,'message':'','code':0,'data':[]}");
        QTest::newRow("itinerary list without message fails")
            << u"TravelItineraries"_s << "{'status': 200, 'code': 0, 'data': []}"_ba << typeError;
        QTest::newRow("itinerary list with null message fails")
            << u"TravelItineraries"_s << "{'status': 200, 'message': null, 'code': 0, 'data': []}"_ba << typeError;
        QTest::newRow("itinerary list without data fails")
            << u"TravelItineraries"_s << "{'status': 200, 'message': '', 'code': 0}"_ba << typeError;
        // The list and its outer members are complete, so the failure has to come from the one
        // element and pass out through the reader of the whole list.
        QTest::newRow("itinerary without end date fails")
            << u"TravelItineraries"_s
            << "{'status': 200, 'message': '', 'code': 0, 'data': [{'pnrLocator': 'X', 'fromLocation': " + place()
                   + ", 'toLocation': " + place() + ", 'itineraryStartDate': '2024-03-01T10:00:00Z'}]}"
            << typeError;
        // Numbers with a fraction are cut towards zero: -1.5 becomes -1, where rounding down would
        // give -2.
        QTest::newRow("status 200.0 is 200")
            << u"TravelItinerariesCountResponse"_s << "{'status': 200.0, 'message': 'OK', 'code': -1.5, 'data': {'count': 0}}"_ba
            << sq("{'status':200,'message':'OK','code':-1,'data':{'count':0}}");
        // Cut, not rounded, in the nested object too: rounding would give 3.
        QTest::newRow("count 2.9 is 2") << u"TravelItinerariesCountResponse"_s
                                        << "{'status': 200, 'message': 'OK', 'code': 0, 'data': {'count': 2.9}}"_ba
                                        << sq("{'status':200,'message':'OK','code':0,'data':{'count':2}}");
        QTest::newRow("count answer without data fails")
            << u"TravelItinerariesCountResponse"_s << "{'status': 200, 'message': 'OK', 'code': 0}"_ba << typeError;
        QTest::newRow("count as text fails")
            << u"TravelItinerariesCountResponse"_s << "{'status': 200, 'message': 'OK', 'code': 0, 'data': {'count': '1'}}"_ba
            << typeError;
        QTest::newRow("no segments") << u"ItinerarySegmentsResponseModel"_s
                                     << "{'status': 200, 'message': '', 'code': 0, 'data': []}"_ba
                                     << sq("{'status':200,'message':'','code':0,'data':[]}");
        QTest::newRow("segment list of non-objects fails")
            << u"ItinerarySegmentsResponseModel"_s << "{'status': 200, 'message': '', 'code': 0, 'data': ['Air']}"_ba
            << typeError;
        QTest::newRow("segment without type fails")
            << u"TravelSegment"_s << "{'fromLocation': " + place() + ", 'toLocation': " + place() + "}" << typeError;
        QTest::newRow("segment without to-location fails")
            << u"TravelSegment"_s << "{'type': 'Air', 'fromLocation': " + place() + "}" << typeError;
        // The details may be absent, as carAndHotelDetails() shows, but a value that is present
        // must be an object.
        QTest::newRow("car and hotel details as text fail")
            << u"TravelSegment"_s << segmentWith(place(), "'carHotelExtraInfo': 'none'") << typeError;

        // The whole numbers 7 and -33 come back as 7.0 and -33.0, since coordinates are real
        // numbers. The row also fixes the member order of this type and shows that absent optional
        // members are written as null, not left out.
        QTest::newRow("longitude 7 is 7.0")
            << u"segment::Location"_s << place("'longitude': 7, 'latitude': -33")
            << sq("{'dateTime':'2024-03-01T10:00:00.000Z','dateTimeLocal':null,'timezone':null,'country':'FR',"
                  "'countryName':'France','state':null,'city':null,'locationName':null,'streetAddress':null,"
                  "'postalCode':null,'longitude':7.0,'latitude':-33.0,'diStatus':null,'localTravelStatus':null,"
                  "'iataCode':null,'isTransit':null}");
        QTest::newRow("longitude as text fails") << u"segment::Location"_s << place("'longitude': '7'") << typeError;
        // Written out by hand because place() can add or replace members but cannot remove
        // countryName.
        QTest::newRow("without country name fails")
            << u"itinerary::Location"_s
            << "{'dateTime': '2024-03-01T10:00:00Z', 'country': 'FR', 'longitude': 1, 'latitude': 2}"_ba << typeError;
        // An optional member of the wrong kind is an error and is not treated as absent.
        QTest::newRow("dateTimeLocal 5 fails") << u"itinerary::Location"_s << place("'dateTimeLocal': 5") << typeError;
        // Here iataCode follows city and isTransit follows latitude, while the segment type in the
        // row "longitude 7 is 7.0" puts both at the end.
        QTest::newRow("dateTimeLocal null is absent")
            << u"itinerary::Location"_s << place("'dateTimeLocal': null, 'isTransit': true, 'iataCode': 'CDG'")
            << sq("{'dateTime':'2024-03-01T10:00:00.000Z','dateTimeLocal':null,'timezone':null,'country':'FR',"
                  "'countryName':'France','state':null,'city':null,'iataCode':'CDG','locationName':null,"
                  "'streetAddress':null,'postalCode':null,'longitude':2.35,'latitude':48.86,'isTransit':true,"
                  "'diStatus':null,'localTravelStatus':null}");
        // Month 13 is text, as required, but no date, so the failure is a FormatException. A null
        // in the same member already has the wrong kind and gives a TypeError.
        QTest::newRow("unreadable date fails")
            << u"itinerary::Location"_s << place("'dateTime': '2024-13-01T10:00:00Z'") << "FormatException"_ba;
        QTest::newRow("date in words fails")
            << u"itinerary::Location"_s << place("'dateTime': 'tomorrow'") << "FormatException"_ba;
        QTest::newRow("null date fails") << u"itinerary::Location"_s << place("'dateTime': null") << typeError;
    }

    void readers()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        if (written == "TypeError") {
            // The return below is needed: falling through would call readAndWrite again, and its
            // exception would leave the test function uncaught.
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, readAndWrite(record, json));
            return;
        }
        if (written == "FormatException") {
            QVERIFY_THROWS_EXCEPTION(ql::FormatException, readAndWrite(record, json));
            return;
        }
        QCOMPARE(readAndWrite(record, json), written);
    }

    // With "Z" or an offset a text is a UTC moment, written back with milliseconds and "Z"; without one
    // it is local time (here Paris, one hour ahead of UTC in March) and written back without a zone.
    void dateTimes_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("utc");
        QTest::addColumn<QString>("utcText");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("Z") << u"2024-03-01T10:00:00Z"_s << true << u"2024-03-01T10:00:00.000Z"_s << "2024-03-01T10:00:00.000Z"_ba;
        // 10:00 at two hours ahead of UTC is 08:00 UTC. The offset itself is not kept, so the
        // written text ends in "Z".
        QTest::newRow("offset") << u"2024-03-01T10:00:00+02:00"_s << true << u"2024-03-01T08:00:00.000Z"_s
                                << "2024-03-01T08:00:00.000Z"_ba;
        QTest::newRow("fraction") << u"2024-03-01T10:00:00.5Z"_s << true << u"2024-03-01T10:00:00.500Z"_s
                                  << "2024-03-01T10:00:00.500Z"_ba;
        QTest::newRow("local") << u"2024-03-01T10:00:00"_s << false << u"2024-03-01T09:00:00.000Z"_s
                               << "2024-03-01T10:00:00.000"_ba;
        // Paris is two hours ahead in July, so 10:00 is 08:00 UTC, against 09:00 in the March row.
        // A fixed one-hour offset would pass that row and fail here.
        QTest::newRow("local in summer") << u"2024-07-01T10:00:00"_s << false << u"2024-07-01T08:00:00.000Z"_s
                                         << "2024-07-01T10:00:00.000"_ba;
    }

    void dateTimes()
    {
        QFETCH(QString, given);
        QFETCH(bool, utc);
        QFETCH(QString, utcText);
        QFETCH(QByteArray, written);
        auto json = ql::json::parse(sq(place().constData()));
        // kPlace has no dateTimeLocal, so this assignment adds the member.
        json["dateTimeLocal"] = given.toStdString();
        const auto location = segment::Location::fromJson(json);
        QVERIFY(location.dateTimeLocal);
        QCOMPARE(location.dateTimeLocal->timeSpec() == Qt::UTC, utc);
        // The moment is compared apart from the written text, because a local text such as
        // 10:00:00.000 names no zone and would hide a wrong one.
        QCOMPARE(location.dateTimeLocal->toUTC().toString(Qt::ISODateWithMs), utcText);
        QCOMPARE(QByteArray::fromStdString(location.toJson()["dateTimeLocal"].get<std::string>()), written);
        // What was written must read back as an equal record, whether it ends in "Z" or has no
        // zone.
        QCOMPARE(segment::Location::fromJson(location.toJson()), location);
    }

    void carAndHotelDetails()
    {
        const auto without = TravelSegment::fromJson(j(segmentWith(place()).constData()));
        QVERIFY(!without.carHotelExtraInfo);
        // Three of the nine members are given, one of them as 2.0, which must arrive as the whole
        // number 2. The others are written as null.
        const auto with = TravelSegment::fromJson(j(
            segmentWith(place(), "'carHotelExtraInfo': {'noOfNights': 2.0, 'guestCount': 1, 'roomType': 'Double'}").constData()));
        QCOMPARE(with.carHotelExtraInfo->noOfNights, 2);
        QCOMPARE(text(with.carHotelExtraInfo->toJson()),
                 sq("{'telephoneNo':null,'confirmationNo':null,'rateInfo':null,'noOfNights':2,'currencyCode':null,"
                    "'chainCode':null,'guestCount':1,'noOfRooms':null,'roomType':'Double'}"));
        // The two segments differ in the details alone, so this shows that equality takes them
        // into account.
        QVERIFY(with != without);
    }

    // The two location types hold the same fields in another order: never equal, written differently.
    void twoLocationTypes()
    {
        // Checked while compiling: a change that lets the two types satisfy this concept together
        // stops the build.
        static_assert(!std::equality_comparable_with<itinerary::Location, segment::Location>);
        const auto json = j(place("'iataCode': 'CDG', 'isTransit': false, 'city': 'Paris'").constData());
        const auto ofItinerary = itinerary::Location::fromJson(json);
        const auto ofSegment = segment::Location::fromJson(json);
        QCOMPARE(ofItinerary.iataCode, ofSegment.iataCode);
        // Both were read from the same JSON with the same values, so the order of the members is
        // what makes the texts differ.
        QVERIFY(text(ofItinerary.toJson()) != text(ofSegment.toJson()));
        QVERIFY(ofItinerary.toString().startsWith(u"Location(dateTime: 2024-03-01T10:00:00.000Z, dateTimeLocal: null, "
                                                  "timezone: null, country: FR, countryName: France, state: null, "
                                                  "city: Paris, iataCode: CDG, "_s));
        QVERIFY(ofSegment.toString().startsWith(u"Location(dateTime: 2024-03-01T10:00:00.000Z, dateTimeLocal: null, "
                                                "timezone: null, country: FR, countryName: France, state: null, "
                                                "city: Paris, locationName: null, "_s));
        // The segment type names iataCode and isTransit last. The start of the text alone would
        // not show that they are still there.
        QVERIFY(ofSegment.toString().endsWith(u"longitude: 2.35, latitude: 48.86, diStatus: null, "
                                              "localTravelStatus: null, iataCode: CDG, isTransit: false)"_s));
    }

    void equalityAndTextForms()
    {
        const auto json = j(itineraryWith(place()).constData());
        const auto first = Itinerary::fromJson(json);
        const auto second = Itinerary::fromJson(json);
        QCOMPARE(first, second);
        // Equal records must have equal hashes, or a QHash or QSet would not find a record by an
        // equal one.
        QCOMPARE(qHash(first), qHash(second));
        QCOMPARE(first.itineraryEndDate, QDateTime(QDate(2024, 3, 4), QTime(17, 30), Qt::UTC));
        // Only the longitude inside the from-location changes, 2.35 to 2.36, so equality has to
        // reach into the nested record.
        const auto moved = Itinerary::fromJson(j(itineraryWith(place("'longitude': 2.36")).constData()));
        QVERIFY(moved != first);
        QVERIFY(first.toString().startsWith(u"Itinerary(pnrLocator: AB/1, displaySegmentType: null, "
                                            "fromLocation: Location(dateTime: "_s));

        const auto count =
            TravelItinerariesCountResponse::fromJson(j("{'status': 200, 'message': 'OK', 'code': 0, 'data': {'count': 3}}"));
        QCOMPARE(count.data.toString(), u"Data(count: 3)"_s);
        QCOMPARE(count.toString(), u"TravelItinerariesCountResponse(status: 200, message: OK, code: 0, data: Data(count: 3))"_s);
        const auto list = TravelItineraries::fromJson(j("{'status': 200, 'message': '', 'code': 0, 'data': []}"));
        // An empty message leaves nothing between the colon and the comma, and an empty list
        // prints as a pair of brackets.
        QCOMPARE(list.toString(), u"TravelItineraries(status: 200, message: , code: 0, data: [])"_s);
    }
};

#include "tst_travel_records.moc"

} // namespace QL_FILE_SCOPE

// Defines main(), so it has to stand outside the namespace and name the class in full.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestTravelRecords)
