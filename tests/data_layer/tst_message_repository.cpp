// The message API and repository against the fake member API: queries, paths and bodies exactly as
// sent, answers mapped to entities, and the base address looked up at every call.

#include "../rest_api/pipeline_fixture.h"
#include "../rest_api/sample_routes.h"
#include "data/datasources/remote/api/message_api.h"
#include "data/repositories/files_repository_impl.h"
#include "data/repositories/message_repository_impl.h"
#include "data/repositories/service_providers_repository_impl.h"
#include "data_test_util.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include "../rest_api/rest_test_support.h"
#include "kit/hostile_input.h"

#include <QFile>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;
using ql::test::sq;

namespace {

// Three small alerts used both as a list and inside an incident. Their ids run 1, 2, 3, so a
// reversed order is easy to see, and the real incidentId and the null attachments go through the
// mapping as well.
const QByteArray kThree = sq("[{'id':'1','createdAt':3},{'id':'2','incidentId':4.0},{'id':'3','attachments':null}]");

} // namespace

// Calls the message repository as the app would and looks at both ends: the exact bytes the fake
// server received and the entities or texts the caller gets. Answers are registered first, and
// where a route has several they are given out in order, one for each request. Lists skip entries
// they cannot read, while single records and answers of the wrong shape fail the call. The tests
// share only m_apis, started and stopped around every test and data row.
class TestMessageRepository : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_apis.start()); }
    void cleanup() { m_apis.stop(); }

    void messagesKeepTheServersOrder()
    {
        // The second answer, an empty list, serves the second call further down: no alerts is a
        // normal result, not a failure.
        m_apis.us->on("GET", "/api/v2/notifications/messages", {Reply::json(200, kThree), Reply::json(200, "[]")});
        const auto messages = run(repository()->getMessages(u"FIND_NEWER_BY_TIME"_s, 1700000000000));
        const auto& request = m_apis.us->requests().last();
        QCOMPARE(request.method, "GET"_ba);
        QCOMPARE(request.rawPath, "/api/v2/notifications/messages"_ba);
        // The caller passes only the operation and the time; attachmentType is added on the way.
        // Its comma is sent as %2C, and the order of the three keys is fixed, as the raw query is
        // compared.
        QCOMPARE(request.rawQuery, "operation=FIND_NEWER_BY_TIME&time=1700000000000&attachmentType=IMAGE%2CAUDIO"_ba);
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages[0]->id, u"1"_s);
        QCOMPARE(messages[1]->id, u"2"_s);
        QCOMPARE(messages[2]->id, u"3"_s);
        QCOMPARE(messages[0]->createdAt, 3);
        // In the entity a null list becomes an empty one, so callers need no check for absence,
        // unlike in the model it comes from.
        QVERIFY(messages[2]->attachments.isEmpty());

        QVERIFY(run(repository()->getMessages(u"FIND_BY_DEFAULT"_s, 0)).isEmpty());
        // A time of 0 is sent as it is, not left out as if it were missing.
        QCOMPARE(m_apis.us->requests().last().rawQuery, "operation=FIND_BY_DEFAULT&time=0&attachmentType=IMAGE%2CAUDIO"_ba);
    }

    // A list of hundreds (converted to records away from the UI thread) keeps its order and its values.
    void aLongListKeepsTheServersOrder()
    {
        // createdAt falls as the index grows, from 5000 down to 3801, so sorting by time would
        // turn the list round and be noticed. Each %1 is replaced in both places: entry 599 gets
        // id m599, title Alert 599 and createdAt 4401.
        QByteArray list = "[";
        for (int index = 0; index < 1200; ++index)
            list += (index ? "," : "")
                    + sq("{'id':'m%1','createdAt':%2,'title':'Alert %1'}")
                          .replace("%1", QByteArray::number(index))
                          .replace("%2", QByteArray::number(5000 - index));
        m_apis.us->on("GET", "/api/v2/notifications/messages", Reply::json(200, list + "]"));
        const auto messages = run(repository()->getMessages(u"FIND_BY_DEFAULT"_s, 0));
        QCOMPARE(messages.size(), 1200);
        // Looks at the first two, one from the middle and the last, so parts joined in the wrong
        // order would show up.
        for (int index : {0, 1, 599, 1199}) {
            QCOMPARE(messages[index]->id, u"m%1"_s.arg(index));
            QCOMPARE(messages[index]->title, u"Alert %1"_s.arg(index));
            QCOMPARE(messages[index]->createdAt, 5000 - index);
        }
    }

    void answersOfTheWrongShapeFail_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("an object") << "{}"_ba;
        QTest::newRow("no body") << QByteArray();
        // When the list itself is broken, the alert that was complete is not rescued: the whole
        // call fails. Skipping is kept for bad entries in a sound list.
        QTest::newRow("brackets that do not close") << "[{'id':'1'},"_ba;
        QTest::newRow("text after the list") << "[{'id':'1'}] x"_ba;
    }

    void answersOfTheWrongShapeFail()
    {
        QFETCH(QByteArray, answer);
        // The rows use single quotes for readability; they are turned into real JSON quotes here.
        m_apis.us->on("GET", "/api/v2/notifications/messages", Reply::json(200, answer.replace('\'', '"')));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(repository()->getMessages(u"FIND_BY_DEFAULT"_s, 0)));
    }

    // One unreadable alert costs only itself: the others are listed, each skipped one gets a warning. Each
    // row also as a large answer (a last alert of 300 KB), which is read off the UI thread: the same
    // alerts, the same warning.
    void unreadableAlertsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("warning");
        const auto newRow = [](const char* name, const QByteArray& answer, const QStringList& ids, const QString& warning) {
            QTest::newRow(name) << answer << ids << warning;
            // Cuts off the closing bracket and adds one more alert at the end: "[42,{'id':'2'}]"
            // becomes "[42,{'id':'2'},{'id':'large',...}]". Adding it last keeps the indexes of
            // the others, so the same warning can be expected for both sizes.
            const QByteArray large =
                answer.left(answer.size() - 1) + ",{'id':'large','title':'" + QByteArray(300 * 1024, 'x') + "'}]";
            QTest::addRow("%s, large answer", name) << large << (QStringList(ids) << u"large"_s) << warning;
        };
        // Only createdAt is wrong; the id could still be read, so the warning names it besides the
        // index.
        newRow("a field of the wrong type", "[{'id':'1'},{'id':'x','createdAt':'soon'},{'id':'3'}]"_ba,
               QStringList {u"1"_s, u"3"_s}, u"at index 1 (id x): "_s);
        // The id itself has the wrong type, so the warning can give only the index.
        newRow("an id that is no text", "[{'id':1},{'id':'2'}]"_ba, QStringList {u"2"_s}, u"at index 0: "_s);
        newRow("null", "[{'id':'1'},null,{'id':'3'}]"_ba, QStringList {u"1"_s, u"3"_s}, u"at index 1: "_s);
        newRow("a number", "[42,{'id':'2'}]"_ba, QStringList {u"2"_s}, u"at index 0: "_s);
        newRow("a text", "[{'id':'1'},'2']"_ba, QStringList {u"1"_s}, u"at index 1: "_s);
        // The warning carries no id although the alert has one: an entry nested this deeply is
        // given up before its fields are read. Its neighbours must still be found, so the end of
        // such an entry has to be recognised without parsing it.
        newRow("nested too deeply", "[{'id':'1'},{'id':'d','body':" + ql::test::nestedJsonArrays(200) + "},{'id':'3'}]",
               QStringList {u"1"_s, u"3"_s}, u"at index 1: "_s);
        // Brackets, braces and commas inside texts must not count as structure when the list is
        // split into entries. The second id ends in an escaped backslash, so the quote after it
        // does close the text. Nothing is skipped and no warning is expected.
        newRow("brackets and commas in texts", "[{'id':'a]','title':'x,}'},{'id':'b\\\\'}]"_ba, QStringList {u"a]"_s, u"b\\"_s},
               QString());
    }

    void unreadableAlertsAreSkipped()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, ids);
        QFETCH(QString, warning);
        // Has to be in place before the call, since the warnings are written while the answer is
        // read.
        auto sink = ql::test::captureLog();
        m_apis.us->on("GET", "/api/v2/notifications/messages", Reply::json(200, answer.replace('\'', '"')));
        const auto messages = run(repository()->getMessages(u"FIND_BY_DEFAULT"_s, 0));
        QStringList listed;
        for (const auto& message : messages)
            listed << message->id.value_or(QString());
        QCOMPARE(listed, ids);
        // The total is checked as well as the exact text below, so a second warning with other
        // words would be noticed. Small and large rows hold the same bad alerts, so the count is
        // right only if the memory of warned alerts starts anew for each row.
        QCOMPARE(sink->count(u"Skipped the unreadable alert"_s), warning.isEmpty() ? 0 : 1);
        if (!warning.isEmpty())
            QCOMPARE(sink->count(u"[MessageApi]  Skipped the unreadable alert "_s + warning), 1);
    }

    // The inbox polls the same list again and again: an alert the server keeps sending unreadable is
    // warned about once in the run (by id, or by its text when it has none), a new one again.
    void anUnreadableAlertIsWarnedAboutOncePerRun()
    {
        auto sink = ql::test::captureLog();
        // One good alert among three bad ones: x with a wrong date at index 0, null at index 2,
        // and an id that is no text at index 3.
        const QByteArray first = "[{'id':'x','createdAt':'soon'},{'id':'1'},null,{'id':1}]"_ba.replace('\'', '"');
        const QByteArray second = "[{'id':'1'},{'id':'x','createdAt':'soon'},null,{'id':'y','title':7}]"_ba.replace('\'', '"');
        m_apis.us->on("GET", "/api/v2/notifications/messages",
                      {Reply::json(200, first), Reply::json(200, first), Reply::json(200, first), Reply::json(200, second)});
        // The same answer three times: each poll lists the one good alert and skips the three
        // others.
        for (int poll = 0; poll < 3; ++poll)
            QCOMPARE(run(repository()->getMessages(u"FIND_NEWER_BY_TIME"_s, 0)).size(), 1);
        // Three warnings after three polls, not nine.
        QCOMPARE(sink->count(u"Skipped the unreadable alert"_s), 3);
        QCOMPARE(sink->count(u"Skipped the unreadable alert at index 0 (id x): "_s), 1);
        QCOMPARE(sink->count(u"Skipped the unreadable alert at index 2: "_s), 1);
        QCOMPARE(sink->count(u"Skipped the unreadable alert at index 3: "_s), 1);

        // Alert x and the null entry again (at other places), and the new alert y.
        QCOMPARE(run(repository()->getMessages(u"FIND_NEWER_BY_TIME"_s, 0)).size(), 1);
        // Four is the earlier three plus one for y. Alert x has moved from index 0 to 1 and still
        // gets no new warning, so the index plays no part in recognising it.
        QCOMPARE(sink->count(u"Skipped the unreadable alert"_s), 4);
        QCOMPARE(sink->count(u"Skipped the unreadable alert at index 3 (id y): "_s), 1);
    }

    void incidentListsTheLastAlertFirst()
    {
        // The blank in the id must arrive as %20. The id inside the answer is a number, unlike the
        // text ids of the alerts.
        m_apis.us->on("GET", "/api/v2/incidents/i%201", Reply::json(200, "{\"id\":9,\"messages\":" + kThree + "}"),
                      FakeApiServer::PathMatch::Raw);
        const IncidentDetailEntity incident = run(repository()->getIncidentDetail(u"i 1"_s));
        QCOMPARE(incident.id, 9);
        QCOMPARE(incident.messages.size(), 3);
        // The server sent 1, 2, 3 and the entity holds 3, 2, 1: incidents are turned round, while
        // getMessages keeps the order.
        QCOMPARE(incident.messages[0]->id, u"3"_s);
        QCOMPARE(incident.messages[2]->id, u"1"_s);
    }

    void messageIdIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("rawPath"); // empty: refused before any request
        // A slash or question mark sent as it is would split the path or start the query, so they
        // travel as %2F and %3F.
        QTest::newRow("slash and question mark") << u"a/b?c"_s << "/api/v2/notifications/messages/a%2Fb%3Fc"_ba;
        QTest::newRow("plain") << u"m-1"_s << "/api/v2/notifications/messages/m-1"_ba;
        QTest::newRow("hash and blank") << u"#1 2"_s << "/api/v2/notifications/messages/%231%202"_ba;
        // Encoding does not help here: dots need no escape, and a URL resolves ".." to the parent
        // path. Such an id is refused instead.
        QTest::newRow("dot dot") << u".."_s << QByteArray();
    }

    void messageIdIsOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, rawPath);
        // For a row that must be refused the route only fills the call; no request may reach it.
        m_apis.us->on("GET", rawPath.isEmpty() ? "/none"_ba : rawPath, Reply::json(200, "{\"id\":\"x\"}"),
                      FakeApiServer::PathMatch::Raw);
        if (rawPath.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, run(repository()->getMessageDetail(id)));
            QVERIFY(m_apis.us->requests().isEmpty());
            return;
        }
        QCOMPARE(run(repository()->getMessageDetail(id))->id, u"x"_s);
        QCOMPARE(m_apis.us->requests().last().rawPath, rawPath);
    }

    void markingGivesTheAnswersId()
    {
        // Three answers for three calls: an object without an id, a full one, and a success with
        // no body.
        m_apis.us->on("PATCH", "/api/v2/notifications/messages/m1",
                      {Reply::json(200, "{}"), Reply::json(200, "{\"id\":\"m1\",\"state\":{\"confirmed\":true}}"), Reply {200}});
        // A missing id in the answer is not a failure; the caller gets an empty text.
        QCOMPARE(run(repository()->markMessage(u"m1"_s, u"MARK_AS_CONFIRMED"_s)), QString());
        const auto& request = m_apis.us->requests().last();
        QCOMPARE(request.method, "PATCH"_ba);
        // The operation travels in the query, and the PATCH has no body.
        QCOMPARE(request.rawTarget, "/api/v2/notifications/messages/m1?operation=MARK_AS_CONFIRMED"_ba);
        QVERIFY(request.body.isEmpty());
        QCOMPARE(run(repository()->markMessage(u"m1"_s, u"MARK_AS_READ"_s)), u"m1"_s);
        // A record answer needs a body.
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(repository()->markMessage(u"m1"_s, u"MARK_AS_READ"_s)));
    }

    void replyBodies_data()
    {
        QTest::addColumn<QString>("imageId");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QByteArray>("body"); // empty: fails before any request
        // Without an image and a location their keys are left out entirely, whereas sendMessage
        // writes absent parts as null.
        QTest::newRow("text only") << QString() << QString() << sq("{'body':'hi'}");
        // The text is split at the commas: the first piece is the latitude, the second the
        // longitude, with blanks around them removed. From " 51.5 , -0.12 ,9" come 51.5 and -0.12,
        // and the third piece is ignored.
        QTest::newRow("image, location with blanks and a third piece")
            << u"img-1"_s << u" 51.5 , -0.12 ,9"_s
            << sq("{'body':'hi','images':[{'id':'img-1'}],'location':{'latitude':51.5,'longitude':-0.12}}");
        QTest::newRow("location only") << QString() << u"51.5,-0.12"_s
                                       << sq("{'body':'hi','location':{'latitude':51.5,'longitude':-0.12}}");
        // Whole numbers are sent as reals, 48.0 and 2.0.
        QTest::newRow("whole numbers") << QString() << u"48,2"_s
                                       << sq("{'body':'hi','location':{'latitude':48.0,'longitude':2.0}}");
        QTest::newRow("one number") << QString() << u"51.5"_s << QByteArray();
        QTest::newRow("not numbers") << QString() << u"a,b"_s << QByteArray();
        // The empty piece is not read as 0, which would be a valid but wrong place.
        QTest::newRow("empty second piece") << QString() << u"51.5,"_s << QByteArray();
        // Qt reads "inf" as a number, but JSON has no way to write it, so being a number is not
        // enough: the value must also be finite.
        QTest::newRow("infinite") << QString() << u"inf,1"_s << QByteArray();
        // Split at the commas, this gives "51", "5;0" and "1". The second piece is no number, so
        // the text fails instead of giving a wrong place.
        QTest::newRow("decimal comma") << QString() << u"51,5;0,1"_s << QByteArray();
    }

    void replyBodies()
    {
        QFETCH(QString, imageId);
        QFETCH(QString, location);
        QFETCH(QByteArray, body);
        m_apis.us->on("POST", "/api/v2/notifications/messages/m%2F1", Reply {200, "ok"}, FakeApiServer::PathMatch::Raw);
        // The call stands outside the check on purpose: a bad location must come out of the task
        // when it is run, not out of the call that makes it.
        auto reply = repository()->replyMessage(u"m/1"_s, u"hi"_s, imageId, location);
        if (body.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(ql::FormatException, run(std::move(reply)));
            QVERIFY(m_apis.us->requests().isEmpty());
            return;
        }
        QCOMPARE(run(std::move(reply)), u"ok"_s);
        QCOMPARE(m_apis.us->requests().last().body, body);
        QCOMPARE(m_apis.us->requests().last().header("Content-Type"), "application/json"_ba);
    }

    void pollAnswerAndNewMessageGiveTheAnswerText()
    {
        // An empty body is fine here and gives an empty text, while markMessage fails on one,
        // because it has to read a record from it.
        m_apis.us->on("POST", "/api/v2/notifications/messages/m1/surveys", {Reply {200}, Reply::json(200, "{\"ok\":true}")});
        const OptionsModel option {u"o2"_s, u"No"_s};
        QCOMPARE(run(repository()->selectPollingResponse(u"m1"_s, u"s1"_s, option)), QString());
        // Only the id of the chosen option is sent; its label "No" stays behind.
        QCOMPARE(m_apis.us->requests().last().body, sq("{'surveyId':'s1','surveyOptionId':'o2'}"));
        // Even a JSON answer is handed over as plain text, not parsed.
        QCOMPARE(run(repository()->selectPollingResponse(u"m1"_s, u"s1"_s, option)), u"{\"ok\":true}"_s);

        // Any status other than 200 has to be told apart from a failure too: 201 counts as
        // success.
        m_apis.us->on("POST", "/api/v2/notifications/messages", Reply {201, "created"});
        const MemberMessageModel message {u"T"_s, u"B"_s, CategoryModel {u"c"_s, u"N"_s}, std::nullopt,
                                          QList<ImageModel> {ImageModel {u"img-1"_s, std::nullopt, std::nullopt}}};
        QCOMPARE(run(repository()->sendMessage(message)), u"created"_s);
        QCOMPARE(m_apis.us->requests().last().body, sq("{'title':'T','body':'B','category':{'id':'c','name':'N'},'location':null,"
                                                       "'images':[{'id':'img-1','name':null,'metadata':null}]}"));
    }

    void failuresReachTheCaller()
    {
        m_apis.us->on("POST", "/api/v2/notifications/messages/m1", Reply::json(500, "{}"));
        try {
            // The task's failure is thrown again here, so the next line is reached only if the
            // call wrongly succeeded.
            run(repository()->replyMessage(u"m1"_s, u"hi"_s, {}, {}));
            QFAIL("succeeded");
        } catch (const ql::rest::HttpFailure& failure) {
            // The failure carries the server's response, so a caller can still react to the
            // status.
            QCOMPARE(failure.response()->statusCode, 500);
        }
    }

    // The repository lives for the run; the API object follows the configuration.
    void aNewRegionAppliesFromTheNextCall()
    {
        // Held across the change on purpose: code that keeps the repository must reach the new
        // region without reading it again.
        const auto repo = repository();
        m_apis.us->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, "{\"id\":\"us\"}"));
        m_apis.eu->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, "{\"id\":\"eu\"}"));
        QCOMPARE(run(repo->getMessageDetail(u"m1"_s))->id, u"us"_s);
        m_apis.fixture->container->notifier(ql::rest::qLDovrennaApiConfigProvider)->setRegion(ql::rest::QLRegion::eu);
        QCOMPARE(run(repo->getMessageDetail(u"m1"_s))->id, u"eu"_s);
        // The container still gives the very same object after the change, so only what lies
        // beneath it was replaced.
        QCOMPARE(repository(), repo);
        QCOMPARE(m_apis.fixture->container->read(messageApiProvider)->baseUrl(), m_apis.eu->origin() + u"/api/v2"_s);
    }

    // The standalone fake server's sample answers serve every call of the message, file and provider data.
    void sampleDataServesTheAlertRoad()
    {
        // The path is built from the source folder set at compile time, so the test does not
        // depend on the folder it is started from.
        QFile file(QStringLiteral(QL_SOURCE_DIR "/tools/fake_server/sample_data.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString error;
        const auto routes = ql::test::parseRouteData(file.readAll(), &error);
        QVERIFY2(routes, qPrintable(error));
        ql::test::addRoutes(*m_apis.us, *routes);
        const auto messages = run(repository()->getMessages(u"FIND_BY_DEFAULT"_s, 0));
        QCOMPARE(messages.size(), 4);
        // With a fixed time the answer about opening does not change with the day on which the
        // test runs.
        ql::test::FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        QVERIFY(messages[0]->shouldOpenMessageAutomatically(clock));
        QVERIFY(messages[1]->richTextAttachment());
        QCOMPARE(messages[1]->otherAttachments().size(), 1);
        QVERIFY(messages[2]->showPoll());
        // Every alert in the list also needs its own detail and mark routes in the sample data,
        // with the same title and id. An alert added there without them fails here.
        for (const auto& message : messages) {
            QCOMPARE(run(repository()->getMessageDetail(*message->id))->title, message->title);
            QCOMPARE(run(repository()->markMessage(*message->id, u"MARK_AS_READ"_s)), *message->id);
        }
        // The incident id is a number in the alert but a text in the path, hence the conversion.
        const IncidentDetailEntity incident =
            run(repository()->getIncidentDetail(QString::number(messages[0]->incidentId->toInteger())));
        QCOMPARE(incident.messages.size(), 2);
        // As incidents are turned round, the first alert of the list has to be the last one in the
        // sample incident.
        QCOMPARE(incident.messages[0]->id, messages[0]->id);
        // The ids from here on are written out and must match the sample data; renaming one there
        // breaks the call here.
        QVERIFY(!run(repository()->replyMessage(u"msg-demo-1"_s, u"On my way"_s, u"img-upload-1"_s, u"51.5,-0.12"_s)).isEmpty());
        QVERIFY(
            !run(repository()->selectPollingResponse(u"msg-demo-3"_s, u"survey-demo-1"_s, OptionsModel {u"opt-yes"_s, u"Yes"_s}))
                 .isEmpty());
        QVERIFY(!run(repository()->sendMessage(MemberMessageModel {
                         u"T"_s, u"B"_s, CategoryModel {u"cat-demo-1"_s, u"Broken door"_s}, std::nullopt, std::nullopt}))
                     .isEmpty());

        const auto files = m_apis.fixture->container->read(fileRepositoryProvider);
        QVERIFY(run(files->getAttachmentBytes(messages[1]->richTextAttachment()->id.value())).startsWith("<html>"));
        // A PNG file starts with the byte 0x89 and the letters PNG. The hex escape ends before the
        // P, which is no hex digit.
        QVERIFY(run(files->getAttachmentBytes(u"att-demo-plan"_s)).startsWith("\x89PNG"));
        QVERIFY(run(files->getImageBytes(u"img-demo-1"_s)).startsWith("\x89PNG"));
        QVERIFY(run(files->getImageBytes(messages[3]->images->first().id.value())).startsWith("\x89PNG"));
        // RIFF is the opening of a WAV file.
        QVERIFY(run(files->getAudioBytes(messages[3]->audios->first().id.value())).startsWith("RIFF"));
        for (const auto& attachment : messages[3]->otherAttachments())
            QVERIFY(!run(files->getAttachmentBytes(attachment.id.value())).isEmpty());
        QVERIFY(QFile::exists(run(files->downloadImageToFile(u"logo-demo-1"_s))));
        // The content need not be a real picture: the upload sends the bytes as they are, and the
        // id comes from the sample answer.
        const QString photo = m_apis.fixture->home.path() + u"/photo.png"_s;
        QVERIFY(ql::test::writeFile(photo, "png"));
        QCOMPARE(run(files->uploadImage(photo)).id, u"img-upload-1"_s);
        const auto providers = run(m_apis.fixture->container->read(serviceProvidersRepositoryProvider)->getServiceProviders());
        QCOMPARE(providers.size(), 3);
        // The second provider has no groups in the sample data, and the list must keep that as
        // absent instead of failing.
        QVERIFY(!providers[1].categoryGroups);
    }

private:
    // Reads from the container of the running fixture, so it may be used only between init() and
    // cleanup(). Within one test each call gives the same repository.
    std::shared_ptr<MessageRepository> repository() { return m_apis.fixture->container->read(messagesRepositoryProvider); }

    // Holds the us and eu servers and the fixture, the only state the tests share.
    ql::test::TwoRegionApis m_apis;
};

#include "tst_message_repository.moc"

} // namespace QL_FILE_SCOPE

// The network and the coroutines need an event loop but no windows, so the main without GUI is
// used.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestMessageRepository)
