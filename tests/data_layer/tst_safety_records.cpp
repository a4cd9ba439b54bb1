// The safety records: request bodies byte for byte, the journey's server-handled rule, the answers'
// optional members and integer truncation, list equality and the masked keys of the panic answer.

#include "data/models/safety/safety_requests.h"
#include "data/models/safety/safety_responses.h"
#include "domain/entities/country_report_entity.h"
#include "rest_api/record_test_util.h"

#include <QTest>

#include <functional>
#include <map>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data::safety;
using ql::test::j;
using ql::test::roundTrip;
using ql::test::sq;
using ql::test::text;

namespace {

using Writer = std::function<QByteArray()>;

// Stores a copy of the record in a closure, so rows built from different request types fit one
// column type. Nothing is serialised while the table is filled; toJson runs when requestBodies
// calls the writer.
template<typename T>
Writer writes(T record)
{
    return [record] { return text(record.toJson()); };
}

// Reads the text as the record named by its first argument and returns what that record writes
// back, so one answers() slot can cover every answer type. The rows name the record as a string
// because a template argument cannot be a table value. The input is single-quoted only for
// legibility: sq converts it before parsing.
QByteArray readAndWrite(const QString& record, const QByteArray& singleQuoted)
{
    // Built once, on the first call. A new answer type needs an entry here before a row can name
    // it, and the key must match the row's text exactly.
    static const std::map<QString, std::function<QByteArray(const ql::json::Json&)>> readers {
        {u"CheckInResponseModel"_s, roundTrip<CheckInResponseModel>},
        {u"SafetyResponseModel"_s, roundTrip<SafetyResponseModel>},
        {u"CreatePanicResponseModel"_s, roundTrip<CreatePanicResponseModel>},
        {u"ChangePanicStateResponseModel"_s, roundTrip<ChangePanicStateResponseModel>},
        {u"SafetyCountryReportModel"_s, roundTrip<SafetyCountryReportModel>},
        {u"SafetyCountryReportRatingModel"_s, roundTrip<SafetyCountryReportRatingModel>},
        {u"SafetyCountryReportPreviewModel"_s, roundTrip<SafetyCountryReportPreviewModel>},
    };
    // at() throws std::out_of_range for an unregistered name, so a misspelt row fails instead of
    // calling an empty function. A ql::TypeError raised while reading passes straight through to
    // answers().
    return readers.at(record)(ql::json::parse(sq(singleQuoted.constData())));
}

FormItemSubmit item(qint64 id, const QString& name, QList<QString> values)
{
    return {id, name, std::move(values)};
}

} // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row. The
// names in addColumn and QFETCH have to agree, and so do their types.
class TestSafetyRecords : public QObject {
    Q_OBJECT

private slots:
    // Each row: a request as the safety features build it and its exact JSON body.
    void requestBodies_data()
    {
        QTest::addColumn<Writer>("write");
        QTest::addColumn<QByteArray>("body");

        // Only the position is passed in; the button id -1, the button name and the false fakeGis
        // come from automatic(). Unset optionals are written as null, not left out.
        QTest::newRow("automatic check-in")
            << writes(CheckInRequestModel::automatic(51.5, -0.12))
            << R"({"latitude":51.5,"longitude":-0.12,"buttonId":-1,"buttonName":"Auto check-in enabled","fakeGis":false,"escortlineId":null,"phoneNumber":null})"_ba;
        // Without a position both coordinates are zero and still go out, as 0.0 rather than 0,
        // because the comparison is on the text and not on numeric value.
        QTest::newRow("journey check-in without position")
            << writes(CheckInRequestModel {0, 0, 4, u"Check in"_s, false, 77, u"+4412"_s})
            << R"({"latitude":0.0,"longitude":0.0,"buttonId":4,"buttonName":"Check in","fakeGis":false,"escortlineId":77,"phoneNumber":"+4412"})"_ba;
        // The member order differs from the check-in: escortlineId and archive come before
        // fakeGis. Reordering them fails the row even though the JSON would mean the same. Title,
        // message and phone number are plain strings here, so empty ones are written as "" and not
        // as null.
        QTest::newRow("panic")
            << writes(CreatePanicRequestModel {48.8, 2.3, 9, u"SOS"_s, std::nullopt, true, false, {}, {}, u""_s})
            << R"({"latitude":48.8,"longitude":2.3,"buttonId":9,"buttonName":"SOS","escortlineId":null,"archive":true,"fakeGis":false,"title":"","message":"","phoneNumber":""})"_ba;
        QTest::newRow("panic of a journey")
            << writes(CreatePanicRequestModel {0, 0, 9, u"SOS"_s, 5, false, false, {}, {}, u"+1"_s})
            << R"({"latitude":0.0,"longitude":0.0,"buttonId":9,"buttonName":"SOS","escortlineId":5,"archive":false,"fakeGis":false,"title":"","message":"","phoneNumber":"+1"})"_ba;
        // start() fills only the session id and stop() only the archive id; the other one is still
        // written, as null.
        QTest::newRow("video started") << writes(ChangePanicStateRequestModel::start(u"s-1"_s))
                                       << R"({"archiveId":null,"sessionId":"s-1","operation":"START"})"_ba;
        QTest::newRow("video ended") << writes(ChangePanicStateRequestModel::stop(u"a-9"_s))
                                     << R"({"archiveId":"a-9","sessionId":null,"operation":"STOP"})"_ba;
        // The caller passes no serverHandled value. create() derives it from interval and unit,
        // and 90 MINUTES gives true; the rule itself is pinned in serverHandled_data.
        QTest::newRow("journey start")
            << writes(CreateEscortlineRequestModel::create(1.5, 2.5, 3, u"Walk"_s, std::nullopt, 90, u"MINUTES"_s, u"dev-1"_s))
            << R"({"latitude":1.5,"longitude":2.5,"buttonId":3,"buttonName":"Walk","fakeGis":false,"phoneNumber":null,"interval":90,"timeUnit":"MINUTES","deviceId":"dev-1","serverHandled":true})"_ba;
        QTest::newRow("journey end") << writes(StopEscortlineRequestModel {0, 0, 3, u"Walk"_s, false})
                                     << R"({"latitude":0.0,"longitude":0.0,"buttonId":3,"buttonName":"Walk","fakeGis":false})"_ba;
        QTest::newRow("emergency call without location")
            << writes(EmergencyCallRequestModel {0, 0, 2, u"Call"_s, true, std::nullopt, u""_s, u"112"_s})
            << R"({"latitude":0.0,"longitude":0.0,"buttonId":2,"buttonName":"Call","fakeGis":true,"userSelectedCountry":null,"phoneNumber":"","callNumber":"112"})"_ba;
        // The whole number -3 has to appear as -3.0, while 10.25 keeps its digits.
        QTest::newRow("emergency call with country")
            << writes(EmergencyCallRequestModel {10.25, -3, 2, u"Call"_s, false, u"France"_s, u"+33"_s, u"15"_s})
            << R"({"latitude":10.25,"longitude":-3.0,"buttonId":2,"buttonName":"Call","fakeGis":false,"userSelectedCountry":"France","phoneNumber":"+33","callNumber":"15"})"_ba;
        // Three kinds of "nothing" appear in one body: an empty string for the template id and
        // phone number, an empty array for the items, and null for the location.
        QTest::newRow("empty form")
            << writes(FormSubmitParam {12, {}, false, {}, std::nullopt, {}})
            << R"({"buttonId":12,"incidentTemplateId":"","anonymousReport":false,"formItems":[],"location":null,"phoneNumber":""})"_ba;
        // Values keep the order they were given, "b" before "a", and an item without values stays
        // in the list with an empty array. The location uses the short keys lat and lon, unlike
        // the other requests.
        QTest::newRow("form with items and location")
            << writes(FormSubmitParam {12,
                                       u"3405"_s,
                                       true,
                                       {item(1, u"Kind"_s, {u"b"_s, u"a"_s}), item(2, u"Notes"_s, {})},
                                       FormSubmitLocation {51.5, 0},
                                       u"+4412"_s})
            << R"({"buttonId":12,"incidentTemplateId":"3405","anonymousReport":true,"formItems":[{"id":1,"name":"Kind","values":["b","a"]},{"id":2,"name":"Notes","values":[]}],"location":{"lat":51.5,"lon":0.0},"phoneNumber":"+4412"})"_ba;
    }

    void requestBodies()
    {
        QFETCH(Writer, write);
        QFETCH(QByteArray, body);
        QCOMPARE(write(), body);
    }

    // The rows fit this rule: true when the interval is above 60 and the unit is not exactly
    // "SECONDS". So 60 MINUTES is false and 61 MINUTES is true, while 90 SECONDS is false despite
    // exceeding 60.
    void serverHandled_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QString>("timeUnit");
        QTest::addColumn<bool>("serverHandled");
        QTest::newRow("90 minutes") << qint64(90) << u"MINUTES"_s << true;
        QTest::newRow("90 seconds") << qint64(90) << u"SECONDS"_s << false;
        QTest::newRow("60 minutes") << qint64(60) << u"MINUTES"_s << false;
        QTest::newRow("61 minutes") << qint64(61) << u"MINUTES"_s << true;
        // The number is compared as it stands, without converting units.
        QTest::newRow("other unit over 60") << qint64(120) << u"HOURS"_s << true;
        // The unit match is case-sensitive, so "seconds" does not get the exception made for
        // "SECONDS".
        QTest::newRow("lower-case seconds is another unit") << qint64(61) << u"seconds"_s << true;
    }

    void serverHandled()
    {
        QFETCH(qint64, interval);
        QFETCH(QString, timeUnit);
        QFETCH(bool, serverHandled);
        const auto request = CreateEscortlineRequestModel::create(0, 0, 1, u"Walk"_s, std::nullopt, interval, timeUnit, u"d"_s);
        // Both the field and the written member are checked, so a correct value that is serialised
        // wrongly also fails.
        QCOMPARE(request.serverHandled, serverHandled);
        QCOMPARE(request.toJson()["serverHandled"].get<bool>(), serverHandled);
    }

    // Each row: an answer record, the JSON read, and what it writes back (or "TypeError").
    void answers_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");

        // Marks rows that must fail to read. It cannot be mistaken for a result, since every
        // expected record starts with a brace.
        const QByteArray typeError = "TypeError";
        QTest::newRow("check-in id") << u"CheckInResponseModel"_s << "{'id': 'c-1'}"_ba << sq("{'id':'c-1'}");
        QTest::newRow("check-in without id") << u"CheckInResponseModel"_s << "{}"_ba << sq("{'id':null}");
        QTest::newRow("check-in id as number fails") << u"CheckInResponseModel"_s << "{'id': 5}"_ba << typeError;
        QTest::newRow("id 7.0 is 7") << u"SafetyResponseModel"_s << "{'id': 7.0}"_ba << sq("{'id':7}");
        // Fractions are cut off, not rounded: 7.9 becomes 7, and the code 0.5 in the ratings row
        // becomes 0.
        QTest::newRow("id 7.9 is 7") << u"SafetyResponseModel"_s << "{'id': 7.9}"_ba << sq("{'id':7}");
        // Members the record does not know, such as extra, are ignored on reading and do not come
        // back on writing.
        QTest::newRow("null id") << u"SafetyResponseModel"_s << "{'id': null, 'extra': 1}"_ba << sq("{'id':null}");
        QTest::newRow("id as text fails") << u"SafetyResponseModel"_s << "{'id': '7'}"_ba << typeError;
        QTest::newRow("panic with session") << u"CreatePanicResponseModel"_s
                                            << "{'panicId': 123.0, 'sessionId': 's', 'token': 't', 'appKey': 'k'}"_ba
                                            << sq("{'panicId':123,'sessionId':'s','token':'t','appKey':'k'}");
        QTest::newRow("panic without session") << u"CreatePanicResponseModel"_s << "{'panicId': 4}"_ba
                                               << sq("{'panicId':4,'sessionId':null,'token':null,'appKey':null}");
        // Output follows the record's own member order, so sessionId comes first although the
        // input starts with state.
        QTest::newRow("state change") << u"ChangePanicStateResponseModel"_s << "{'state': 'STARTED', 'sessionId': 's'}"_ba
                                      << sq("{'sessionId':'s','state':'STARTED','archiveId':null}");
        QTest::newRow("ratings")
            << u"SafetyCountryReportModel"_s
            << "{'status': 200, 'code': 0.5, 'message': 'OK', 'data': [{'countryCode': 'FR', 'rating': 'LOW'}]}"_ba
            << sq("{'status':200,'code':0,'message':'OK','data':[{'countryCode':'FR','countryName':null,'rating':'LOW'}]}");
        // A missing list and an empty one stay distinct through the round trip: no data gives
        // null, while the next row's [] gives [].
        QTest::newRow("ratings without data keep no list") << u"SafetyCountryReportModel"_s << "{'status': 200}"_ba
                                                           << sq("{'status':200,'code':null,'message':null,'data':null}");
        QTest::newRow("ratings with empty data")
            << u"SafetyCountryReportModel"_s << "{'data': []}"_ba << sq("{'status':null,'code':null,'message':null,'data':[]}");
        QTest::newRow("ratings data as object fails")
            << u"SafetyCountryReportModel"_s << "{'data': {'countryCode': 'FR'}}"_ba << typeError;
        QTest::newRow("legend")
            << u"SafetyCountryReportRatingModel"_s
            << "{'data': [{'rating': 'LOW', 'label': 'Low', 'colorDarkTheme': '#0f0', 'textColorDarkTheme': '#fff'}]}"_ba
            << sq("{'status':null,'code':null,'message':null,'data':[{'rating':'LOW','label':'Low','summary':null,"
                  "'colorLightTheme':null,'colorDarkTheme':'#0f0','textColorLightTheme':null,'textColorDarkTheme':'#fff'}]}");
        QTest::newRow("legend without data") << u"SafetyCountryReportRatingModel"_s << "{'message': 'none'}"_ba
                                             << sq("{'status':null,'code':null,'message':'none','data':null}");
        // Here data is a single string instead of a list, so an object in its place is a type
        // error.
        QTest::newRow("preview") << u"SafetyCountryReportPreviewModel"_s << "{'status': 200, 'data': 'https://x.test/p/FR'}"_ba
                                 << sq("{'status':200,'code':null,'message':null,'data':'https://x.test/p/FR'}");
        QTest::newRow("preview data as object fails")
            << u"SafetyCountryReportPreviewModel"_s << "{'data': {'url': 'x'}}"_ba << typeError;
    }

    void answers()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // Failure rows must leave early: there is no output to compare, and calling readAndWrite
        // outside the macro would let the exception escape the test.
        if (written == "TypeError") {
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, readAndWrite(record, json));
            return;
        }
        QCOMPARE(readAndWrite(record, json), written);
    }

    void panicKeysAreMasked()
    {
        const auto answer = CreatePanicResponseModel::fromJson(
            j("{'panicId': 1, 'sessionId': 'sess-1', 'token': 'tok-secret', 'appKey': 'key-secret'}"));
        const QString shown = answer.toString();
        // Checked before the exact text so that a leaked key is reported as such, with the whole
        // string in the failure message.
        QVERIFY2(!shown.contains(u"tok-secret"_s) && !shown.contains(u"key-secret"_s), qPrintable(shown));
        // The ids stay readable; both ten-character keys shrink to four asterisks.
        QCOMPARE(shown, u"CreatePanicResponseModel(panicId: 1, sessionId: sess-1, token: ****, appKey: ****)"_s);
    }

    void listsCompareElementByElement()
    {
        const auto ab = FormSubmitParam {1, {}, false, {item(1, u"K"_s, {u"a"_s, u"b"_s})}, std::nullopt, {}};
        auto ba = ab;
        // Same item and same values, only swapped: order counts in equality.
        ba.formItems = {item(1, u"K"_s, {u"b"_s, u"a"_s})};
        QVERIFY(ab != ba);
        auto same = ab;
        // Assigns a newly built list, so equality has to come from the contents and not from ab's
        // copied list. Equal records must also hash alike, or they would be lost as keys in a
        // QHash or QSet.
        same.formItems = {item(1, u"K"_s, {u"a"_s, u"b"_s})};
        QCOMPARE(same, ab);
        QCOMPARE(qHash(same), qHash(ab));

        const auto ratings = SafetyCountryReportModel::fromJson(j("{'data': [{'countryCode': 'FR'}, {'countryCode': 'DE'}]}"));
        const auto swapped = SafetyCountryReportModel::fromJson(j("{'data': [{'countryCode': 'DE'}, {'countryCode': 'FR'}]}"));
        const auto noList = SafetyCountryReportModel::fromJson(j("{}"));
        const auto emptyList = SafetyCountryReportModel::fromJson(j("{'data': []}"));
        QVERIFY(ratings != swapped);
        // Absent and empty lists must not compare equal, matching the null and [] they write.
        QVERIFY(noList != emptyList);
        QVERIFY(!noList.data);
    }

    void countryReportEntity()
    {
        const CountryReportEntity row {u"FR"_s, u"France"_s, u"LOW"_s, u"#0f0"_s, u"#fff"_s};
        auto other = row;
        QCOMPARE(other, row);
        // Clearing one optional colour is enough to make two otherwise identical rows differ.
        other.textColor = std::nullopt;
        QVERIFY(other != row);
    }
};

#include "tst_safety_records.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication, so no display is needed. The class name is qualified
// because this line stands outside the namespace.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSafetyRecords)
