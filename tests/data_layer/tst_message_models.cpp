// The alert, incident, provider and upload records: reading, writing, value equality, hashes and text
// forms, with the number that compares by value.

#include "data/models/image_upload_model.h"
#include "data/models/message/message_detail_model.h"
#include "data/models/service_provider_model.h"
#include "data_test_util.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data;
using ql::json::Json;
using ql::test::failureOf;
using ql::test::j;
using ql::test::sq;
using ql::test::text;

// Reads JSON text into the records and compares what comes out: the JSON written back, the text
// form, equality, hashes and the wording of failures. No server and no shared state are involved,
// so the tests can run alone or in any order. JSON is written here with single quotes and passed
// through sq() or j(), which keeps the literals readable. Expected JSON is compared as text, so
// the order of keys and the form of numbers count as well.
class TestMessageModels : public QObject {
    Q_OBJECT

private slots:
    void fullMessageWritesBackAsRead()
    {
        const QByteArray source = ql::test::dataFixture("message_full.json");
        const auto message = MessageDetailModel::fromJson(ql::json::parse(source));
        // Compared as text, not as parsed JSON: the fixture must therefore hold its keys in the
        // order in which toJson() writes them.
        QCOMPARE(text(message.toJson()), source);
        // The fixture's incidentId is a real number, so the comparison above also proves that it
        // is not turned into an integer on the way.
        QVERIFY(!message.incidentId->isInteger());
        QCOMPARE(message.attachments->first().name, u"RTFEmail.html"_s);
        QCOMPARE(message.surveyResults->first().selectedOption->id, u"o1"_s);

        // Read twice: equal values with equal hashes, though the lists are different objects.
        const auto again = MessageDetailModel::fromJson(ql::json::parse(source));
        QCOMPARE(again, message);
        QCOMPARE(qHash(again), qHash(message));
    }

    void emptyObjectWritesEveryKeyAsNull()
    {
        // No key is required: each missing field is read as absent, and writing puts all 22 keys
        // back as null. A receiver of this JSON cannot tell a missing field from one that was
        // null.
        const auto message = MessageDetailModel::fromJson(j("{}"));
        QCOMPARE(text(message.toJson()),
                 sq("{'id':null,'incidentId':null,'title':null,'body':null,'priority':null,'enableIncidentChat':null,"
                    "'conferenceInfo':null,'incidentName':null,'replies':null,'setting':null,'source':null,'state':null,"
                    "'images':null,'attachments':null,'audios':null,'sender':null,'surveys':null,'surveyResults':null,"
                    "'location':null,'createdAt':null,'expiredAt':null,'ittl':null}"));
        // Here id is given as null and the other keys are missing; both come out the same.
        QCOMPARE(text(IncidentDetailModel::fromJson(j("{'id':null}")).toJson()),
                 sq("{'id':null,'name':null,'serviceType':null,'subServiceId':null,'subServiceType':null,'messages':null,"
                    "'incidentStatus':null,'incidentCreatedDate':null,'incidentLastModifiedDate':null,"
                    "'incidentClosedDate':null,'incidentDuration':null}"));
    }

    void incidentIdComparesByValue_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("7 and 7.0") << "7"_ba
                                   << "7.0"_ba << true;
        QTest::newRow("7.0 and 7.0") << "7.0"_ba
                                     << "7.0"_ba << true;
        // The two zeros compare equal although their bits differ, so a hash over the raw bits of
        // the real would break the hash check below.
        QTest::newRow("0 and -0.0") << "0"_ba
                                    << "-0.0"_ba << true;
        QTest::newRow("7 and 7.5") << "7"_ba
                                   << "7.5"_ba << false;
        QTest::newRow("7 and 8") << "7"_ba
                                 << "8"_ba << false;
        // A double cannot hold 2^53+1; it would round to 2^53. Comparing both sides as doubles
        // would wrongly call these equal.
        QTest::newRow("2^53+1 and 2^53 as a real") << "9007199254740993"_ba
                                                   << "9007199254740992.0"_ba << false;
        QTest::newRow("2^53 and 2^53 as a real") << "9007199254740992"_ba
                                                 << "9007199254740992.0"_ba << true;
        // The largest integer, 2^63-1, rounds up to 2^63 as a double, and 2^63 does not fit a
        // 64-bit integer. Neither plain conversion gives the right answer, so the range has to be
        // checked first.
        QTest::newRow("largest integer and 2^63 as a real") << "9223372036854775807"_ba
                                                            << "9223372036854775808.0"_ba << false;
        // An absent number is not zero.
        QTest::newRow("absent and 0") << "null"_ba
                                      << "0"_ba << false;
    }

    void incidentIdComparesByValue()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        // The number is pasted in as text, so the parser sees 7.0 and not a value that C++ has
        // already converted.
        const auto first = MessageDetailModel::fromJson(ql::json::parse("{\"incidentId\":" + a + "}"));
        const auto second = MessageDetailModel::fromJson(ql::json::parse("{\"incidentId\":" + b + "}"));
        QCOMPARE(first == second, equal);
        // Checked both ways round, because an integer against a real and a real against an integer
        // may take different branches.
        QCOMPARE(second == first, equal);
        // Equal values must have equal hashes, or a QHash would lose entries. Unequal values may
        // share a hash, so nothing is asked of them.
        if (equal)
            QCOMPARE(qHash(first, 3), qHash(second, 3));
        // Each keeps the kind and value it came in.
        QCOMPARE(text(first.toJson()["incidentId"]), text(ql::json::parse(a)));
        QCOMPARE(text(second.toJson()["incidentId"]), text(ql::json::parse(b)));
    }

    void numbersPrintAsSent()
    {
        const auto seven = MessageDetailModel::fromJson(j("{'incidentId': 7}"));
        const auto sevenReal = MessageDetailModel::fromJson(j("{'incidentId': 7.0}"));
        QVERIFY(seven.toString().startsWith(u"MessageDetailModel(id: null, incidentId: 7, title: null"_s));
        // 7 and 7.0 compare equal, yet their text forms differ. Text forms are therefore no
        // substitute for ==.
        QVERIFY(sevenReal.toString().startsWith(u"MessageDetailModel(id: null, incidentId: 7.0, title: null"_s));
        // Longitude comes first in this record, the reverse of the usual spoken order. The 48 is
        // stored as a real and so prints as 48.0.
        const LocationModel point {2.5, 48};
        QCOMPARE(point.toString(), u"LocationModel(longitude: 2.5, latitude: 48.0)"_s);
        QCOMPARE(text(point.toJson()), sq("{'longitude':2.5,'latitude':48.0}"));
        QCOMPARE(MetadataModel {u"image/png"_s}.toString(), u"MetadataModel(contentType: image/png)"_s);
        // Integer fields keep the integer part of a real; the number field keeps the real.
        const auto truncated = MessageDetailModel::fromJson(j("{'incidentId': 12.0, 'createdAt': 12.9, 'expiredAt': -3.7}"));
        QCOMPARE(*truncated.createdAt, 12);
        // The fraction is cut towards zero: -3.7 gives -3, where rounding down would give -4.
        QCOMPARE(*truncated.expiredAt, -3);
        QCOMPARE(text(truncated.toJson()["incidentId"]), "12.0"_ba);
        QCOMPARE(ImageUploadModel::fromJson(j("{'id':'i1','size':12.9}")), (ImageUploadModel {u"i1"_s, 12}));
    }

    void absentListIsNotAnEmptyList()
    {
        const auto absent = ReplyMessageModel::fromJson(j("{'body':'b'}"));
        const auto empty = ReplyMessageModel::fromJson(j("{'body':'b','images':[]}"));
        // A missing list and a list with no entries are different values, and the difference shows
        // in ==, in the text form and in the hash.
        QVERIFY(absent != empty);
        QVERIFY(!absent.images);
        QCOMPARE(absent.toString(),
                 u"ReplyMessageModel(body: b, location: null, images: null, attachments: null, audios: null)"_s);
        QCOMPARE(empty.toString(), u"ReplyMessageModel(body: b, location: null, images: [], attachments: null, audios: null)"_s);
        QVERIFY(qHash(absent) != qHash(empty));
    }

    void listOrderMatters()
    {
        const auto ab = SurveyModel::fromJson(j("{'options':[{'id':'a'},{'id':'b'}]}"));
        // The same two options in reverse order: a comparison that treated the list as a set would
        // call the surveys equal.
        const auto ba = SurveyModel::fromJson(j("{'options':[{'id':'b'},{'id':'a'}]}"));
        QVERIFY(ab != ba);
        QCOMPARE(ab, SurveyModel::fromJson(j("{'options':[{'id':'a'},{'id':'b'}]}")));
    }

    // Three kinds of file with one shape are three types: never interchangeable, never equal.
    void fileKindsAreDistinct()
    {
        // Checked by the compiler: if two of these kinds became one type, or gained an implicit
        // conversion in the directions named here, the build would stop.
        static_assert(!std::is_convertible_v<ImageModel, AudioModel> && !std::is_convertible_v<AudioModel, AttachmentModel>);
        const Json json = j("{'id':'f','name':'n','metadata':{'contentType':'audio/mp4'}}");
        const auto image = ImageModel::fromJson(json);
        const auto audio = AudioModel::fromJson(json);
        // The JSON of both is identical, so nothing in it tells the kind; the reader must know it
        // from the field that holds the list.
        QCOMPARE(text(image.toJson()), text(audio.toJson()));
        // The content is the same, so only the type itself can make the hashes differ.
        QVERIFY(qHash(image) != qHash(audio));
        QVERIFY(image.toString().startsWith(u"ImageModel("_s));
        QVERIFY(audio.toString().startsWith(u"AudioModel("_s));
    }

    void wrongTypesFailTheWholeRecord_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::newRow("title a number") << sq("{'title': 5}")
                                        << u"TypeError: MessageDetailModel \"title\": expected string, got int"_s;
        // No text is converted: 'true' is not taken as a bool, nor '7' as a number in the next
        // row.
        QTest::newRow("priority a text") << sq("{'priority': 'true'}")
                                         << u"TypeError: MessageDetailModel \"priority\": expected bool, got string"_s;
        QTest::newRow("incidentId a text") << sq("{'incidentId': '7'}")
                                           << u"TypeError: MessageDetailModel \"incidentId\": expected number, got string"_s;
        QTest::newRow("createdAt a text") << sq("{'createdAt': '1700000000000'}")
                                          << u"TypeError: MessageDetailModel \"createdAt\": expected number, got string"_s;
        QTest::newRow("images an object") << sq("{'images': {}}")
                                          << u"TypeError: MessageDetailModel \"images\": expected array, got object"_s;
        // A bad entry is reported with the record that holds the list, the key and the index, not
        // with the name of the image type.
        QTest::newRow("an image a text") << sq("{'images': ['img']}")
                                         << u"TypeError: MessageDetailModel \"images\"[0]: expected object, got string"_s;
        // Null is fine for a field, where it means absent, but not for an entry of a list.
        QTest::newRow("a null image") << sq("{'images': [null]}")
                                      << u"TypeError: MessageDetailModel \"images\"[0]: expected object, got null"_s;
        // Inside a nested record the failure names that inner record, LocationModel, and its own
        // key, without the path that led there.
        QTest::newRow("nested longitude a text") << sq("{'location': {'longitude': '2.5'}}")
                                                 << u"TypeError: LocationModel \"longitude\": expected number, got string"_s;
        QTest::newRow("state an array") << sq("{'state': []}")
                                        << u"TypeError: MessageDetailModel \"state\": expected object, got array"_s;
    }

    void wrongTypesFailTheWholeRecord()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        // The whole text is compared, so a change in the wording, the type name or the order of
        // its parts breaks these rows.
        QCOMPARE(failureOf([&] { MessageDetailModel::fromJson(ql::json::parse(json)); }), failure);
    }

    void markAnswerAndStateCopy()
    {
        const auto mark = MarkMessageModel::fromJson(j("{'id':'m1','state':{'read':true,'active':false,'readAt':5}}"));
        QCOMPARE(mark.id, u"m1"_s);
        // In copyWith an empty argument means "keep": read stays true, readAt 5 and active false.
        // The order of its arguments is not the order of the fields, since the second argument
        // lands in the third field.
        const StateModel confirmed = mark.state->copyWith(std::nullopt, true);
        QCOMPARE(confirmed, (StateModel {true, std::nullopt, true, std::nullopt, 5, false}));
        // A given false does replace the old value, unlike an empty argument. The third field is
        // empty again, which shows that the first copy left the original alone.
        QCOMPARE(mark.state->copyWith(false), (StateModel {false, std::nullopt, std::nullopt, std::nullopt, 5, false}));
    }

    void memberMessageIsWrittenWhole()
    {
        const MemberMessageModel message {u"T"_s, u"B"_s, CategoryModel {u"c"_s, u"N"_s}, std::nullopt,
                                          QList<ImageModel> {ImageModel {u"img-1"_s, std::nullopt, std::nullopt}}};
        // Absent parts are written as null, also inside the image, instead of being left out. The
        // server thus gets the same keys for every message.
        QCOMPARE(text(message.toJson()), sq("{'title':'T','body':'B','category':{'id':'c','name':'N'},'location':null,"
                                            "'images':[{'id':'img-1','name':null,'metadata':null}]}"));
        // An empty category is still written as an object with null fields, while absent images
        // become a plain null.
        const MemberMessageModel bare {std::nullopt, u"B"_s, CategoryModel {}, LocationModel {-0.12, 51.5}, std::nullopt};
        QCOMPARE(text(bare.toJson()), sq("{'title':null,'body':'B','category':{'id':null,'name':null},"
                                         "'location':{'longitude':-0.12,'latitude':51.5},'images':null}"));
    }

    void serviceProviders_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written"); // empty: the read fails
        QTest::newRow("no groups") << sq("{'id':'p1','name':'Facilities'}")
                                   << sq("{'id':'p1','name':'Facilities','categoryGroups':null}");
        // Missing keys are filled with null on each level: in the provider and in the group inside
        // it.
        QTest::newRow("group without categories")
            << sq("{'categoryGroups':[{'id':'g'}]}")
            << sq("{'id':null,'name':null,'categoryGroups':[{'id':'g','name':null,'categories':null}]}");
        // A wrong type two levels down must fail the provider as a whole, not just drop the group.
        QTest::newRow("categories an object") << sq("{'categoryGroups':[{'categories':{'id':'c'}}]}") << QByteArray();
        QTest::newRow("a category a text") << sq("{'categoryGroups':[{'categories':['c']}]}") << QByteArray();
        QTest::newRow("name a number") << sq("{'name':1}") << QByteArray();
    }

    void serviceProviders()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // The marker for a failing row has to be handled first, since there is no record to write
        // back.
        if (written.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, ServiceProviderModel::fromJson(ql::json::parse(json)));
            return;
        }
        QCOMPARE(text(ServiceProviderModel::fromJson(ql::json::parse(json)).toJson()), written);
    }
};

#include "tst_message_models.moc"

} // namespace QL_FILE_SCOPE

// Reading and writing records needs no windows, so the main without GUI will do.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestMessageModels)
