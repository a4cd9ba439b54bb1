// The scheduling and staff-substitution records: the readers' rules, the writers' member order and
// nulls, value equality (maps by entries whatever their order) and the text forms.

#include "data/models/scheduling/scheduling_models.h"
#include "data/models/scheduling/staff_substitution_write.h"
#include "rest_api/record_test_util.h"

#include <QTest>

#include <functional>
#include <map>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data::scheduling;
using ql::test::j;
using ql::test::roundTrip;
using ql::test::sq;
using ql::test::text;

namespace {

// Reads JSON as the named record and gives what it writes back.
QByteArray readAndWrite(const QString& record, const ql::json::Json& json)
{
    // Built once, on first use. The test rows name their record as text, and this table turns that
    // name into the matching typed reader and writer.
    static const std::map<QString, std::function<QByteArray(const ql::json::Json&)>> readers {
        {u"Calendar"_s, roundTrip<Calendar>},
        {u"CalendarData"_s, roundTrip<CalendarData>},
        {u"SchedulingEvent"_s, roundTrip<SchedulingEvent>},
        {u"SchedulingEventData"_s, roundTrip<SchedulingEventData>},
        {u"SearchedContact"_s, roundTrip<SearchedContact>},
        {u"SearchedContactData"_s, roundTrip<SearchedContactData>},
        {u"StaffSubstitutionData"_s, roundTrip<StaffSubstitutionData>},
        {u"StaffAssignment"_s, roundTrip<StaffAssignment>},
        {u"Recurrence"_s, roundTrip<Recurrence>},
        {u"StaffSubstitutionResponseData"_s, roundTrip<StaffSubstitutionResponseData>},
        {u"StaffSubstitutionError"_s, roundTrip<StaffSubstitutionError>},
    };
    // A name missing from the table throws std::out_of_range, so a misspelt row fails instead of
    // passing unnoticed. A new record needs an entry above before rows can use it.
    return readers.at(record)(json);
}

// A request that is fixed except for its calendar and its replacement. Two calls with the same
// arguments give equal values, which equality() builds on.
StaffSubstitutionRequest request(std::optional<qint64> calendarId, std::optional<qint64> replacement)
{
    // The initializers have to stay in the order in which the members are declared; C++ rejects
    // any other order.
    return StaffSubstitutionRequest {
        .type = u"staffSubstitution"_s,
        .calendarId = calendarId,
        .contactId = std::nullopt,
        .recurrence =
            Recurrence {.type = u"ical"_s,
                        .datesApplicable = QMap<QString, QString> {{u"from"_s, u"2024-05-01"_s}, {u"to"_s, u"2024-05-31"_s}},
                        .event =
                            QMap<QString, QString> {{u"start"_s, u"2024-05-01T08:00:00"_s}, {u"end"_s, u"2024-05-01T17:00:00"_s}},
                        .rrule = u"FREQ=WEEKLY;BYDAY=WE"_s},
        .staffAssignment =
            replacement ? std::optional(StaffAssignment {u"contact"_s, QList<qint64> {*replacement}}) : std::nullopt,
        .timeZoneString = u"Europe/Paris"_s,
    };
}

} // namespace

// Checks the records without a server or session. Most tests start from JSON text, written with
// single quotes for readability, read it into a record and compare what comes back: the written
// JSON, the text form or the record itself. Absent, null and empty are kept apart throughout.
class TestSchedulingRecords : public QObject {
    Q_OBJECT

private slots:
    // Each row: the record, its JSON, and what it writes back after the read, or the failure's kind.
    void readers_data()
    {
        // A row names its record as text because the records are different types; readAndWrite()
        // picks the right one.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written"); // "TypeError" when the read fails

        const QByteArray typeError = "TypeError";
        // Fractions are cut towards zero, so 42.0 gives 42 and -7.9 gives -7, not -8. Unknown
        // members such as `extra` are dropped, and missing ones are written as null.
        QTest::newRow("calendar id 42.0 is 42")
            << u"Calendar"_s << sq("{'id': 42.0, 'name': 'Ward 3', 'organizationId': -7.9, 'extra': [1]}")
            << sq("{'id':42,'type':null,'active':null,'description':null,'name':'Ward 3','organizationId':-7}");
        // Texts are not converted, neither to numbers here nor to booleans in the next row; the
        // whole read fails instead.
        QTest::newRow("calendar id as text fails") << u"Calendar"_s << sq("{'id': '42'}") << typeError;
        QTest::newRow("calendar active as text fails") << u"Calendar"_s << sq("{'active': 'true'}") << typeError;
        // A missing list stays absent and is written as null. It must not turn into [], which
        // would mean an answer with no entries.
        QTest::newRow("empty calendar answer: absent list") << u"CalendarData"_s << sq("{}") << sq("{'data':null}");
        QTest::newRow("calendar list of non-objects fails") << u"CalendarData"_s << sq("{'data': [42]}") << typeError;
        QTest::newRow("empty event answer: absent list") << u"SchedulingEventData"_s << sq("{}") << sq("{'data':null}");
        // Event ids are texts while calendar ids are numbers, so the two readers cannot be
        // exchanged.
        QTest::newRow("event id must be text") << u"SchedulingEvent"_s << sq("{'id': 7}") << typeError;
        // The order of the input does not matter, but the writer's order is fixed and puts `end`
        // before `start`. The row also shows that `replacement` false is kept and not treated as
        // missing.
        QTest::newRow("event with end before start")
            << u"SchedulingEvent"_s << sq("{'start': 's', 'end': 'e', 'id': 'ev-1', 'replacement': false, 'calendarId': 3.0}")
            << sq("{'id':'ev-1','type':null,'calendarName':null,'shiftScheduleName':null,'calendarId':3,'end':'e',"
                  "'shiftScheduleId':null,'start':'s','subStart':null,'subEnd':null,'contactId':null,"
                  "'substitutionId':null,'replacement':false}");
        QTest::newRow("empty contact page: absent list and count")
            << u"SearchedContactData"_s << sq("{}") << sq("{'data':null,'totalPageCount':null}");
        // The id "5" stays a text while the count 3.0 becomes the number 3.
        QTest::newRow("page count 3.0 is 3")
            << u"SearchedContactData"_s << sq("{'data': [{'id': '5', 'lastName': 'M'}], 'totalPageCount': 3.0}")
            << sq("{'data':[{'id':'5','firstName':null,'lastName':'M'}],'totalPageCount':3}");
        QTest::newRow("searched contact id as number fails") << u"SearchedContact"_s << sq("{'id': 5}") << typeError;

        QTest::newRow("substitutions without included")
            << u"StaffSubstitutionData"_s << sq("{'data': [{'id': 1, 'calendarName': 'Ward 3'}]}")
            << sq("{'data':[{'id':1,'type':null,'calendarId':null,'organizationId':null,'contactId':null,"
                  "'recurrence':null,'status':null,'staffAssignment':null,'calendarName':'Ward 3','ids':null,"
                  "'timeZoneString':null}],'included':null}");
        // Here the contact id is a number, cut from 12.9 to 12, whereas a searched contact's id is
        // a text. The two kinds of contact need separate records.
        QTest::newRow("included contact id is a number")
            << u"StaffSubstitutionData"_s << sq("{'included': [{'id': 12.9, 'firstName': 'Ana'}]}")
            << sq("{'data':null,'included':[{'id':12,'type':null,'firstName':'Ana','lastName':null}]}");
        QTest::newRow("included contact id as text fails")
            << u"StaffSubstitutionData"_s << sq("{'included': [{'id': '12'}]}") << typeError;
        // A recurrence must be an object or null. A text fails here and an empty array in the next
        // row; only null, two rows on, counts as absent.
        QTest::newRow("recurrence as text fails")
            << u"StaffSubstitutionData"_s << sq("{'data': [{'recurrence': 'FREQ=DAILY'}]}") << typeError;
        QTest::newRow("recurrence as array fails")
            << u"StaffSubstitutionData"_s << sq("{'data': [{'recurrence': []}]}") << typeError;
        // Shows null and empty side by side: the null recurrence is written as null, and the empty
        // `included` list stays [].
        QTest::newRow("recurrence null is absent")
            << u"StaffSubstitutionData"_s << sq("{'data': [{'recurrence': null}], 'included': []}")
            << sq("{'data':[{'id':null,'type':null,'calendarId':null,'organizationId':null,'contactId':null,"
                  "'recurrence':null,'status':null,'staffAssignment':null,'calendarName':null,'ids':null,"
                  "'timeZoneString':null}],'included':[]}");
        // These maps hold texts only. A single value of another type fails the read, and so does a
        // null value, although a whole map may be null or missing.
        QTest::newRow("datesApplicable with a number fails")
            << u"Recurrence"_s << sq("{'datesApplicable': {'from': 1}}") << typeError;
        QTest::newRow("event map with null value fails") << u"Recurrence"_s << sq("{'event': {'start': null}}") << typeError;
        // The input has `start` first, the output `end` first: maps are written by key, not in the
        // order read. The empty map stays {} while the missing type becomes null.
        QTest::newRow("recurrence maps written in key order")
            << u"Recurrence"_s << sq("{'rrule': 'FREQ=DAILY', 'event': {'start': 's', 'end': 'e'}, 'datesApplicable': {}}")
            << sq("{'type':null,'datesApplicable':{},'event':{'end':'e','start':'s'},'rrule':'FREQ=DAILY'}");
        // List elements follow the same rule as single numbers: -3.7 is cut to -3.
        QTest::newRow("contactIds 12.0 is 12") << u"StaffAssignment"_s << sq("{'type': 'contact', 'contactIds': [12.0, -3.7]}")
                                               << sq("{'type':'contact','contactIds':[12,-3]}");
        QTest::newRow("contactIds with a text fails") << u"StaffAssignment"_s << sq("{'contactIds': ['12']}") << typeError;

        // A null inside the list is kept as an element, so the positions of the other answers do
        // not shift.
        QTest::newRow("write answer with a null element and null errors")
            << u"StaffSubstitutionResponseData"_s << sq("{'data': [null], 'errors': null}")
            << sq("{'data':[null],'errors':null}");
        QTest::newRow("empty write answer") << u"StaffSubstitutionResponseData"_s << sq("{}")
                                            << sq("{'data':null,'errors':null}");
        // The first part of the answer is valid, but the bad value in `errors` still fails
        // everything; no half-read answer is returned.
        QTest::newRow("error source with a number fails the whole answer")
            << u"StaffSubstitutionResponseData"_s
            << sq("{'data': [{'id': 1}], 'errors': [{'detail': 'Overlaps', 'source': {'pointer': 1}}]}") << typeError;
        // The status is a text even though it looks like a number.
        QTest::newRow("error status as number fails") << u"StaffSubstitutionError"_s << sq("{'status': 409}") << typeError;
        QTest::newRow("overlap that is no object fails")
            << u"StaffSubstitutionError"_s << sq("{'meta': {'overlaps': ['x']}}") << typeError;
        // The members arrive in a mixed order and leave in the writer's fixed order, with `source`
        // sorted by key. The overlap inside `meta` is a record of its own, so its 4.0 becomes 4
        // and its missing members become null.
        QTest::newRow("error members in table order")
            << u"StaffSubstitutionError"_s
            << sq("{'status': '409', 'meta': {'resource': 'r', 'overlaps': [{'calendarId': 4.0}]}, 'source': {'b': '2', 'a': '1'},"
                  " 'detail': 'd', 'title': 't', 'code': 'c', 'id': 'e-1'}")
            << sq("{'id':'e-1','code':'c','title':'t','detail':'d','source':{'a':'1','b':'2'},"
                  "'meta':{'resource':'r','overlaps':[{'type':null,'calendarId':4,'contactId':null,'recurrence':null,"
                  "'staffAssignment':null,'timeZoneString':null}]},'status':'409'}");
    }

    void readers()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // Parsed outside the exception check, so broken JSON in a row cannot pass for the expected
        // TypeError.
        const auto parsed = ql::json::parse(json);
        // The marker cannot be confused with a real result, because a written record is a JSON
        // object and begins with a brace.
        if (written == "TypeError") {
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, readAndWrite(record, parsed));
            // Without the return the next line would read the same input again and throw out of
            // the test.
            return;
        }
        QCOMPARE(readAndWrite(record, parsed), written);
    }

    void nullElementsStayNullElements()
    {
        const auto answer = StaffSubstitutionResponseData::fromJson(j("{'data': [null, {'id': 5}], 'errors': [null]}"));
        // Both elements count; dropping the null would give a size of 1 and move the answer with
        // id 5 to the front.
        QCOMPARE(answer.data->size(), 2);
        QVERIFY(!answer.data->at(0));
        QCOMPARE(answer.data->at(1)->id, 5);
        QCOMPARE(answer.errors->size(), 1);
        QVERIFY(!answer.errors->at(0));
        // Only the beginning is compared, since the remaining members of the response are unset
        // and not the subject here.
        QVERIFY(answer.toString().startsWith(u"StaffSubstitutionResponseData(data: [null, StaffSubstitutionResponse(id: 5, "_s));
        QVERIFY(answer.toString().endsWith(u"errors: [null])"_s));
    }

    // A request without calendar or replacement still sends both keys; a create wraps a list, an update
    // an object keyed by the ids in decimal.
    void requestBodies()
    {
        // Neither a calendar nor a replacement is given, so both keys have to appear as null in
        // the text below.
        const StaffSubstitutionRequest orgWide = request(std::nullopt, std::nullopt);
        QCOMPARE(text(orgWide.toJson()),
                 sq("{'type':'staffSubstitution','calendarId':null,'contactId':null,'recurrence':{'type':'ical',"
                    "'datesApplicable':{'from':'2024-05-01','to':'2024-05-31'},"
                    "'event':{'end':'2024-05-01T17:00:00','start':'2024-05-01T08:00:00'},'rrule':'FREQ=WEEKLY;BYDAY=WE'},"
                    "'staffAssignment':null,'timeZoneString':'Europe/Paris'}"));
        const StaffSubstitutionRequest withReplacement = request(4, 12);
        // The replacement 12 becomes a list with one contact id, not a bare number.
        QCOMPARE(text(withReplacement.toJson()["staffAssignment"]), sq("{'type':'contact','contactIds':[12]}"));

        const StaffSubstitutionRequestData create {{withReplacement, orgWide}};
        // The expected text is put together from the single requests, so only the wrapping and the
        // order of the list are tested here.
        QCOMPARE(text(create.toJson()), "{\"data\":[" + text(withReplacement.toJson()) + ',' + text(orgWide.toJson()) + "]}");

        StaffSubstitutionUpdateRequestData update;
        // Inserted as 9 and then 7 on purpose: the expected text has 7 first, so the order of
        // insertion must not show.
        update.data.insert(u"9"_s, orgWide);
        update.data.insert(u"7"_s, withReplacement);
        QCOMPARE(text(update.toJson()),
                 "{\"data\":{\"7\":" + text(withReplacement.toJson()) + ",\"9\":" + text(orgWide.toJson()) + "}}");
        QCOMPARE(StaffSubstitutionUpdateRequestData::fromJson(update.toJson()), update);
        // In these two request records `data` is required: an empty object fails, whereas the
        // answer records read it as an absent list. A list in place of the update's object fails
        // as well.
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, StaffSubstitutionRequestData::fromJson(j("{}")));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, StaffSubstitutionUpdateRequestData::fromJson(j("{'data': []}")));
    }

    void equality()
    {
        StaffSubstitutionUpdateRequestData first;
        // The same two entries go into `second` in the opposite order; the records must still be
        // equal.
        first.data.insert(u"7"_s, request(1, 12));
        first.data.insert(u"9"_s, request(std::nullopt, std::nullopt));
        StaffSubstitutionUpdateRequestData second;
        second.data.insert(u"9"_s, request(std::nullopt, std::nullopt));
        second.data.insert(u"7"_s, request(1, 12));
        QCOMPARE(first, second);
        // Equal values must have equal hashes, or a lookup in a QHash or QSet would miss them.
        QCOMPARE(qHash(first), qHash(second));
        // Inserting under an existing key replaces the entry. Only the calendar changes, from 1 to
        // 2, so the comparison has to reach inside the nested request.
        second.data.insert(u"7"_s, request(2, 12));
        QVERIFY(first != second);

        // Maps read from objects whose members come in another order.
        const auto a = Recurrence::fromJson(j("{'event': {'start': 's', 'end': 'e'}}"));
        // The same two entries as in `a`, read in the opposite order.
        const auto b = Recurrence::fromJson(j("{'event': {'end': 'e', 'start': 's'}}"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));

        const auto json = j("{'id': 'ev-1', 'type': 'shift', 'start': '2024-05-01T08:00:00Z', 'contactId': 3}");
        const auto event = SchedulingEvent::fromJson(json);
        // Read twice into separate objects, so equality has to compare the contents and not the
        // identity.
        QCOMPARE(SchedulingEvent::fromJson(json), event);
        QCOMPARE(qHash(SchedulingEvent::fromJson(json)), qHash(event));
        SchedulingEvent replacement = event;
        // The member was absent before, so this also shows that absent and true differ.
        replacement.replacement = true;
        QVERIFY(replacement != event);

        // An absent list and an empty one are different values, and the text form shows the
        // difference as null against [].
        const auto absentList = StaffAssignment::fromJson(j("{}"));
        const auto emptyList = StaffAssignment::fromJson(j("{'contactIds': []}"));
        QVERIFY(absentList != emptyList);
        QCOMPARE(absentList.toString(), u"StaffAssignment(type: null, contactIds: null)"_s);
        QCOMPARE(emptyList.toString(), u"StaffAssignment(type: null, contactIds: [])"_s);
        // Lists compare by position, unlike the maps above: [1, 2] and [2, 1] hold the same
        // numbers but are not equal.
        QVERIFY(StaffAssignment::fromJson(j("{'contactIds': [1, 2]}")) != StaffAssignment::fromJson(j("{'contactIds': [2, 1]}")));
    }

    void textForms()
    {
        // Absent members appear as null and texts appear without quotes. The order is that of the
        // record, not that of the input.
        QCOMPARE(Calendar::fromJson(j("{'id': 42, 'active': true, 'name': 'Ward 3'}")).toString(),
                 u"Calendar(id: 42, type: null, active: true, description: null, name: Ward 3, organizationId: null)"_s);
        QCOMPARE(SchedulingEvent::fromJson(j("{'start': 's', 'end': 'e'}")).toString(),
                 u"SchedulingEvent(id: null, type: null, calendarName: null, shiftScheduleName: null, calendarId: null, "
                 "end: e, shiftScheduleId: null, start: s, subStart: null, subEnd: null, contactId: null, "
                 "substitutionId: null, replacement: null)"_s);
        // The map prints in key order, `from` before `to`, although it was read the other way
        // round, so equal records give equal text.
        QCOMPARE(Recurrence::fromJson(j("{'type': 'ical', 'datesApplicable': {'to': 'b', 'from': 'a'}}")).toString(),
                 u"Recurrence(type: ical, datesApplicable: {from: a, to: b}, event: null, rrule: null)"_s);
        StaffSubstitutionUpdateRequestData update;
        // A default-constructed request has every member absent, so the expected text shows null
        // for all but the calendar set below.
        StaffSubstitutionRequest calendarOnly;
        calendarOnly.calendarId = 4;
        update.data.insert(u"7"_s, calendarOnly);
        QCOMPARE(update.toString(),
                 u"StaffSubstitutionUpdateRequestData(data: {7: StaffSubstitutionRequest(type: null, calendarId: 4, "
                 "contactId: null, recurrence: null, staffAssignment: null, timeZoneString: null)})"_s);
        QVERIFY(StaffSubstitution::fromJson(j("{'id': 3}")).toString().startsWith(u"StaffSubstitution(id: 3, "_s));
        QCOMPARE(SearchedContactData::fromJson(j("{'data': [], 'totalPageCount': 1}")).toString(),
                 u"SearchedContactData(data: [], totalPageCount: 1)"_s);
    }

    void eventTypes_data()
    {
        // The type is optional, so the rows can tell a missing type from an empty one.
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("shift") << std::optional(u"shift"_s) << u"SchedulingEventType.shift"_s;
        QTest::newRow("contact") << std::optional(u"contact"_s) << u"SchedulingEventType.contact"_s;
        // The comparison is case-sensitive: "Shift" is not "shift" and falls to the error value.
        QTest::newRow("other case") << std::optional(u"Shift"_s) << u"SchedulingEventType.error"_s;
        // An optional that holds an empty text, unlike the next row, where the optional holds
        // nothing. Both must give the error value without throwing.
        QTest::newRow("empty") << std::optional(QString()) << u"SchedulingEventType.error"_s;
        QTest::newRow("absent") << std::optional<QString>() << u"SchedulingEventType.error"_s;
    }

    void eventTypes()
    {
        QFETCH(std::optional<QString>, type);
        // The local `text` hides the test helper of the same name, which is not needed here.
        QFETCH(QString, text);
        QCOMPARE(toString(schedulingEventTypeOf(type)), text);
    }
};

#include "tst_scheduling_records.moc"

} // namespace QL_FILE_SCOPE

// No GUI is needed to read and write records, so the guiless main() with its QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSchedulingRecords)
