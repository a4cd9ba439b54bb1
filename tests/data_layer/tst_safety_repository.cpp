// The safety repository against fake member APIs and a real session: methods, paths and bodies exactly
// as sent, the source-system header only on the country reports, answers as read, the failure without a
// signed-in account, and the data source looked up anew at every call.

#include "../rest_api/account_fixtures.h"
#include "../rest_api/pipeline_fixture.h"
#include "../rest_api/sample_routes.h"
#include "../session/session_fixture.h"
#include "data/datasources/remote/safety/safety_remote_data_source.h"
#include "data/repositories/safety_repository_impl.h"
#include "data_test_util.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QTest>

#include <functional>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data::safety;
using ql::rest::QLAccount;
using ql::rest::QLRegion;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;
using ql::test::sq;

namespace {

/// One repository call; the account is the session's current one.
using Call = std::function<QCoro::Task<void>(SafetyRepository&, const QLAccount&)>;

// Gives calls with different answer types one common type, so they fit a single test-data column.
// The answer of `f` is awaited and dropped; only the request or the thrown failure can be observed
// through a Call.
template<typename F>
Call call(F f)
{
    // `f` lives in the closure, not in the coroutine frame, and both parameters are references.
    // The Call, the repository and the account must therefore outlive the returned task; the tests
    // keep to this by finishing the task with run() while all three still exist.
    return [f](SafetyRepository& repository, const QLAccount& account) -> QCoro::Task<void> { co_await f(repository, account); };
}

// A journey start in which only the interval and its unit vary. The server-handled flag is not
// passed in, so the rows using this show how it is derived from those two values.
Call journey(qint64 interval, QString unit)
{
    // The captures are copies because the call runs long after this function has returned.
    return call([interval, unit](SafetyRepository& repository, const QLAccount& account) {
        // The device id comes from the account handed in at call time, which is "device-7" after
        // signIn(). An account without one sends an empty text rather than null.
        return repository.createEscortline(CreateEscortlineRequestModel::create(51.5, -0.12, 3, u"Walk"_s, u""_s, interval, unit,
                                                                                account.deviceId.value_or(QString())));
    });
}

// The body expected from journey() with the same interval and unit. `serverHandled` is a parameter
// here, not computed, so that a row states the expected outcome instead of repeating the rule
// under test.
QByteArray journeyBody(qint64 interval, const char* unit, bool serverHandled)
{
    return "{\"latitude\":51.5,\"longitude\":-0.12,\"buttonId\":3,\"buttonName\":\"Walk\",\"fakeGis\":false,"
           "\"phoneNumber\":\"\",\"interval\":"
           + QByteArray::number(interval) + ",\"timeUnit\":\"" + unit
           + "\",\"deviceId\":\"device-7\",\"serverHandled\":" + (serverHandled ? "true" : "false") + "}";
}

/// Every safety route of the member API with a small answer.
void answerEverySafetyCall(FakeApiServer& server)
{
    // Shared by the routes for journey start, journey end and emergency call, whose answers are
    // read for a numeric id. The check-in answer differs: its id is text.
    const QByteArray id = "{\"id\":7}";
    server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"c-1\"}"));
    server.on("POST", "/api/v2/contacts/panics", Reply::json(200, "{\"panicId\":123}"));
    server.on("PUT", "/api/v2/contacts/panics/123", Reply::json(200, "{\"state\":\"STARTED\"}"));
    server.on("POST", "/api/v2/contacts/escortlines", Reply::json(200, id));
    server.on("PUT", "/api/v2/contacts/escortlines/5101", Reply::json(200, id));
    server.on("POST", "/api/v2/contacts/emergency-calls", Reply::json(200, id));
    // Matched on the raw path because the escaped slash is the point: decoded, "a%2Fb" would
    // become the two segments "a" and "b" and no longer show that the code was sent as one.
    server.on("GET", "/api/v2/travel-reports/countries/a%2Fb", Reply::json(200, "{\"data\":\"https://r.invalid/ab\"}"),
              FakeApiServer::PathMatch::Raw);
    server.on("GET", "/api/v2/travel-reports/rating-info", Reply::json(200, "{}"));
    server.on("GET", "/api/v2/travel-reports/ratings", Reply::json(200, "{}"));
    // This answer is plain text, not JSON; submitCustomForm() hands the text itself to the caller.
    server.on("POST", "/api/v2/contacts/custom-forms", Reply(200, "abc-123", {{"Content-Type", "text/plain"}}));
}

// Builds one form item and takes over the value list in the order given, which the custom form row
// relies on.
FormItemSubmit item(qint64 id, const QString& name, QList<QString> values)
{
    return {id, name, std::move(values)};
}

} // namespace

// Tests the repository through HTTP: a test stubs routes on a local server, usually signs an
// account in, runs calls to their end and then inspects the recorded requests or the answers.
// init() builds new servers, storage and session for every test and data row, so request counts
// and sign-ins never carry over. Nobody is signed in until a test calls signIn().
class TestSafetyRepository : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeApiServer> m_us;
    // The server for the other region. It stays unused unless a test switches the API
    // configuration to QLRegion::eu.
    std::unique_ptr<FakeApiServer> m_eu;
    // Built with the origins of both servers, so it has to be created after they have started.
    std::unique_ptr<ql::test::SessionHome> m_home;
    // Owns the provider container and the account cache that the helpers below read from.
    std::unique_ptr<ql::test::SessionRun> m_run;
    std::shared_ptr<ql::session::SessionManager> m_session;

    // Goes through the provider rather than constructing the implementation, so the tests use the
    // same wiring as the rest of the run. Reading it again after a sign-in gives the same object,
    // which nobodySignedInFailsBeforeAnyRequest() checks.
    std::shared_ptr<SafetyRepository> repository() const { return m_run->container->read(safetyRepositoryProvider); }

    /// Signs `id` in: the account store's authorization (with device id "device-7") and the session's
    /// active account.
    QLAccount signIn(const QString& id)
    {
        // The order matters: authorization and device id are stored first, the account is then
        // read back with both, and only that complete account is made active. Reading it earlier
        // would miss the device id that journey() sends.
        run(m_run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), QLRegion::us));
        run(m_run->cache()->setDeviceId(u"device-7"_s));
        const QLAccount account = m_run->cache()->currentAccount();
        run(m_session->setActiveAccount(account));
        return account;
    }

    // The Authorization value expected for this account. It dereferences the authorization, so
    // pass only an account that came from signIn().
    static QByteArray token(const QLAccount& account) { return "token " + account.authorization->accessToken.value.toUtf8(); }

private slots:
    // Runs once before the first test. Qt derives settings and data locations from these two
    // names, so they must be set before any session is created.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
    }

    // Runs before every test function and every data row.
    void init()
    {
        m_us = std::make_unique<FakeApiServer>();
        m_eu = std::make_unique<FakeApiServer>();
        // The servers must be listening before their origins are read for the session home;
        // start() gives 0 when it fails.
        QVERIFY(m_us->start() != 0 && m_eu->start() != 0);
        m_home = std::make_unique<ql::test::SessionHome>(m_us->origin(), m_eu->origin());
        m_run = m_home->newRun();
        m_session = m_run->start();
        // Comes after the session start, so that the tests' exact request counts begin with their
        // own calls.
        m_us->clear();
    }

    // Takes things down from the user to the used: session, run, home, then the servers. The
    // servers go last so that nothing still able to send a request outlives them.
    void cleanup()
    {
        m_session.reset();
        m_run.reset();
        m_home.reset();
        m_us.reset();
        m_eu.reset();
    }

    // Each row: a call, then the request it makes (method, path as sent, body) and whether it names the
    // source system.
    void requests_data()
    {
        // Qt Test stores the callable like any other value, so a row can carry the call itself and
        // one test body serves all routes.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("namesSource");

        // The automatic form supplies button id -1 and its fixed name itself. The journey id and
        // phone number it does not know are written as null, not left out.
        QTest::newRow("automatic check-in")
            << call([](SafetyRepository& r, const QLAccount&) { return r.checkIns(CheckInRequestModel::automatic(51.5, -0.12)); })
            << "POST"_ba
            << "/api/v2/contacts/checkins"_ba
            << sq("{'latitude':51.5,'longitude':-0.12,'buttonId':-1,'buttonName':'Auto check-in enabled','fakeGis':false,'escortlineId':null,'phoneNumber':null}")
            << false;
        // The counterpart to the row above: a phone number that is present but empty stays an
        // empty text, and a position of zero is written as 0.0 instead of being treated as
        // missing.
        QTest::newRow("journey check-in")
            << call([](SafetyRepository& r, const QLAccount&) {
                   return r.checkIns(CheckInRequestModel {0, 0, 4, u"Check in"_s, false, 5101, u""_s});
               })
            << "POST"_ba
            << "/api/v2/contacts/checkins"_ba
            << sq("{'latitude':0.0,'longitude':0.0,'buttonId':4,'buttonName':'Check in','fakeGis':false,'escortlineId':5101,'phoneNumber':''}")
            << false;
        // An absent journey id becomes null, while the title and message left at their defaults
        // become empty texts. The two kinds of "nothing" must not be swapped in the body.
        QTest::newRow("panic")
            << call([](SafetyRepository& r, const QLAccount&) {
                   return r.createPanic(
                       CreatePanicRequestModel {48.8, 2.3, 9, u"SOS"_s, std::nullopt, true, false, {}, {}, u"+33"_s});
               })
            << "POST"_ba
            << "/api/v2/contacts/panics"_ba
            << sq("{'latitude':48.8,'longitude':2.3,'buttonId':9,'buttonName':'SOS','escortlineId':null,'archive':true,'fakeGis':false,'title':'','message':'','phoneNumber':'+33'}")
            << false;
        // Starting names the session and leaves the archive null; stopping, in the next row, does
        // the reverse. Both keys are sent either way, and the panic id appears only in the path.
        QTest::newRow("video started") << call([](SafetyRepository& r, const QLAccount&) {
            return r.changePanicState(123, ChangePanicStateRequestModel::start(u"s-1"_s));
        }) << "PUT"_ba
                                       << "/api/v2/contacts/panics/123"_ba
                                       << sq("{'archiveId':null,'sessionId':'s-1','operation':'START'}") << false;
        QTest::newRow("video ended") << call([](SafetyRepository& r, const QLAccount&) {
            return r.changePanicState(123, ChangePanicStateRequestModel::stop(u"a-9"_s));
        }) << "PUT"_ba
                                     << "/api/v2/contacts/panics/123"_ba
                                     << sq("{'archiveId':'a-9','sessionId':null,'operation':'STOP'}") << false;
        // The four journey rows fix the rule for serverHandled: the interval must exceed 60
        // minutes. Here 90 minutes gives true.
        QTest::newRow("journey 90 minutes") << journey(90, u"MINUTES"_s) << "POST"_ba
                                            << "/api/v2/contacts/escortlines"_ba << journeyBody(90, "MINUTES", true) << false;
        // The same number in seconds gives false, so the unit has to be taken into account and not
        // just the number.
        QTest::newRow("journey 90 seconds") << journey(90, u"SECONDS"_s) << "POST"_ba
                                            << "/api/v2/contacts/escortlines"_ba << journeyBody(90, "SECONDS", false) << false;
        // The limit itself is still false; together with the 61-minute row this catches a change
        // from "more than" to "at least".
        QTest::newRow("journey 60 minutes") << journey(60, u"MINUTES"_s) << "POST"_ba
                                            << "/api/v2/contacts/escortlines"_ba << journeyBody(60, "MINUTES", false) << false;
        QTest::newRow("journey 61 minutes") << journey(61, u"MINUTES"_s) << "POST"_ba
                                            << "/api/v2/contacts/escortlines"_ba << journeyBody(61, "MINUTES", true) << false;
        // The journey id 5101 travels in the path only; the body carries just the position and the
        // button.
        QTest::newRow("journey end") << call([](SafetyRepository& r, const QLAccount&) {
            return r.stopEscortline(5101, StopEscortlineRequestModel {0, 0, 3, u"Walk"_s, false});
        }) << "PUT"_ba
                                     << "/api/v2/contacts/escortlines/5101"_ba
                                     << sq("{'latitude':0.0,'longitude':0.0,'buttonId':3,'buttonName':'Walk','fakeGis':false}")
                                     << false;
        // The two numbers are separate members: `phoneNumber` may be empty while `callNumber`
        // holds the number called, here 112.
        QTest::newRow("emergency call")
            << call([](SafetyRepository& r, const QLAccount&) {
                   return r.emergencyCall(EmergencyCallRequestModel {0, 0, 2, u"Call"_s, true, u"France"_s, u""_s, u"112"_s});
               })
            << "POST"_ba
            << "/api/v2/contacts/emergency-calls"_ba
            << sq("{'latitude':0.0,'longitude':0.0,'buttonId':2,'buttonName':'Call','fakeGis':true,'userSelectedCountry':'France','phoneNumber':'','callNumber':'112'}")
            << false;
        // The slash in the code is escaped to %2F. Left as it is, it would add a path segment and
        // address a different route.
        QTest::newRow("report preview, code as one segment")
            << call([](SafetyRepository& r, const QLAccount&) { return r.getCountryReportPreview(u"a/b"_s); }) << "GET"_ba
            << "/api/v2/travel-reports/countries/a%2Fb"_ba << QByteArray() << true;
        QTest::newRow("rating legend") << call([](SafetyRepository& r, const QLAccount&) {
            return r.getCountryReportRatingInfo();
        }) << "GET"_ba
                                       << "/api/v2/travel-reports/rating-info"_ba << QByteArray() << true;
        QTest::newRow("country ratings") << call([](SafetyRepository& r, const QLAccount&) { return r.getAllCountryForReport(); })
                                         << "GET"_ba
                                         << "/api/v2/travel-reports/ratings"_ba << QByteArray() << true;
        // With nothing filled in, the item list is written as [] but the missing location as null,
        // and the absent template id as an empty text.
        QTest::newRow("empty custom form")
            << call([](SafetyRepository& r, const QLAccount&) {
                   return r.submitCustomForm(FormSubmitParam {12, {}, false, {}, std::nullopt, {}});
               })
            << "POST"_ba
            << "/api/v2/contacts/custom-forms"_ba
            << sq("{'buttonId':12,'incidentTemplateId':'','anonymousReport':false,'formItems':[],'location':null,'phoneNumber':''}")
            << false;
        // The values go in as b, a and must come out as b, a: sorting them, or passing them
        // through a set, would fail this row.
        QTest::newRow("custom form keeps the order of values")
            << call([](SafetyRepository& r, const QLAccount&) {
                   return r.submitCustomForm(FormSubmitParam {
                       12, u"3405"_s, true, {item(1, u"Kind"_s, {u"b"_s, u"a"_s})}, FormSubmitLocation {51.5, 0}, u"+44"_s});
               })
            << "POST"_ba
            << "/api/v2/contacts/custom-forms"_ba
            << sq("{'buttonId':12,'incidentTemplateId':'3405','anonymousReport':true,'formItems':[{'id':1,'name':'Kind','values':['b','a']}],'location':{'lat':51.5,'lon':0.0},'phoneNumber':'+44'}")
            << false;
    }

    void requests()
    {
        // The local `call` hides the helper function of the same name for the rest of this test.
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, rawPath);
        QFETCH(QByteArray, body);
        QFETCH(bool, namesSource);
        answerEverySafetyCall(*m_us);
        // Must precede the call, since the repository fails without a signed-in account. The
        // returned account also supplies the token compared below.
        const QLAccount account = signIn(u"acc-1"_s);
        // An exception leaving a test function would end the run without naming the row, so it is
        // turned into an ordinary failure with its text.
        try {
            run(call(*repository(), account));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        // Exactly one request: signing in and reading the repository send nothing of their own,
        // and the call is not repeated.
        QCOMPARE(m_us->requests().size(), 1);
        const auto& request = m_us->requests().first();
        QCOMPARE(request.method, method);
        // The undecoded target is compared; a decoded path could not tell %2F from a real slash.
        QCOMPARE(request.rawTarget, rawPath);
        QCOMPARE(request.body, body);
        // Checks both directions: the header must be there for the country reports and must be
        // missing everywhere else.
        QCOMPARE(request.hasHeader("X-QL-Source-System-Id"), namesSource);
        if (namesSource)
            QCOMPARE(request.header("X-QL-Source-System-Id"), "Kestrava"_ba);
        // The pipeline's credentials, nothing of the repository's own.
        QCOMPARE(request.header("Authorization"), token(account));
        // The client id belongs to the signed-in account "acc-1", so this also shows that the
        // right account was used.
        QCOMPARE(request.header("Client-Id"), "client-acc-1"_ba);
    }

    // Six held polls take every ordinary connection to the host, and more wait behind them: each safety
    // request still goes out and is answered at once.
    void safetyCallsPassHeldPolls()
    {
        answerEverySafetyCall(*m_us);
        // A held request is received but not answered, so its connection stays occupied until the
        // test replies.
        m_us->on("GET", "/api/v2/notifications/messages", ql::test::Action::hold());
        const QLAccount account = signIn(u"acc-1"_s);
        const auto client = m_run->container->read(ql::rest::qlHttpClientProvider);
        const QString base = m_us->origin() + u"/api/v2"_s;
        QList<std::shared_ptr<ql::test::Outcome<ql::rest::Response>>> polls;
        // Eight polls are started without waiting for them: six reach the server and two remain
        // queued in the client. observe() records each outcome for the checks below.
        for (int i = 0; i < 8; ++i)
            polls.append(ql::test::observe(client->send(client->request("GET", base, u"/notifications/messages"_s))));
        // Waits until the connections are really occupied. Without this the safety calls could go
        // out first and the test would prove nothing.
        QVERIFY(m_us->waitForRequests(6));

        const auto safety = repository();
        try {
            run(safety->checkIns(CheckInRequestModel::automatic(51.5, -0.12)));
            run(safety->createPanic(CreatePanicRequestModel {48.8, 2.3, 9, u"SOS"_s, std::nullopt, true, false, {}, {}, {}}));
            run(safety->changePanicState(123, ChangePanicStateRequestModel::start(u"s-1"_s)));
            // The temporary Call lives until the end of the full expression, so it outlasts the
            // run() that finishes its task.
            run(journey(90, u"MINUTES"_s)(*safety, account));
            run(safety->stopEscortline(5101, StopEscortlineRequestModel {0, 0, 3, u"Walk"_s, false}));
            run(safety->emergencyCall(EmergencyCallRequestModel {0, 0, 2, u"Call"_s, true, u"France"_s, u""_s, u"112"_s}));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        // Still the same six: the safety calls were answered without any poll being released.
        QCOMPARE(m_us->heldReplies().size(), 6);
        QVERIFY(std::none_of(polls.cbegin(), polls.cend(), [](const auto& poll) { return poll->done; }));
        // Six polls plus six safety calls. The two queued polls are not among them, so the safety
        // requests overtook them rather than waiting their turn.
        QCOMPARE(m_us->requests().size(), 12);

        // The replies sit inside the loop because one round is not enough: answering the first six
        // frees connections, the two waiting polls then go out, are held in turn and need a reply
        // in a later round.
        QVERIFY(ql::test::spinUntil([&] {
            for (const auto& held : m_us->heldReplies())
                held->reply(Reply::json(200, "[]"));
            return std::all_of(polls.cbegin(), polls.cend(), [](const auto& poll) { return poll->done; });
        }));
    }

    // The data source itself: no source system leaves the header out, an empty one sends it empty.
    void absentSourceSystemIsLeftOut()
    {
        answerEverySafetyCall(*m_us);
        // The provider is parameterised by an account id and needs no sign-in, so the data source
        // can be tested without the repository's account lookup.
        const auto source = m_run->container->read(safetyRemoteDataSourceProvider(u"acc-1"_s));
        QCOMPARE(source->baseUrl(), m_us->origin() + u"/api/v2"_s);
        run(source->getAllCountryForReport(std::nullopt));
        // Looks at the last request because this test sends two.
        QVERIFY(!m_us->requests().last().hasHeader("X-QL-Source-System-Id"));
        run(source->getCountryReportRatingInfo(u""_s));
        // Presence is checked apart from the value: an empty value alone would not show that the
        // header was sent.
        QVERIFY(m_us->requests().last().hasHeader("X-QL-Source-System-Id"));
        QCOMPARE(m_us->requests().last().header("X-QL-Source-System-Id"), QByteArray());
    }

    void answersAsRead()
    {
        answerEverySafetyCall(*m_us);
        // Replaces the answer registered just above. A number written as 7.0 must be read as the
        // whole number 7.
        m_us->on("POST", "/api/v2/contacts/emergency-calls", Reply::json(200, "{\"id\":7.0}"));
        // An answer without a `data` member must give an absent list and still deliver its status.
        m_us->on("GET", "/api/v2/travel-reports/ratings", Reply::json(200, "{\"status\":200,\"message\":\"OK\"}"));
        m_us->on("POST", "/api/v2/contacts/panics",
                 Reply::json(200, "{\"panicId\":4101,\"sessionId\":\"v-1\",\"token\":\"tok-x\",\"appKey\":\"key-x\"}"));
        signIn(u"acc-1"_s);
        const auto safety = repository();
        // Default-constructed requests are enough here, since only the reading of the answers is
        // being tested.
        QCOMPARE(run(safety->emergencyCall({})).id, std::optional<qint64>(7));
        const auto ratings = run(safety->getAllCountryForReport());
        QCOMPARE(ratings.status, std::optional<qint64>(200));
        QVERIFY(!ratings.data);
        QCOMPARE(run(safety->checkIns({})).id, std::optional(u"c-1"_s));
        const auto panic = run(safety->createPanic({}));
        // Compared as a whole record, so each of the four members has to arrive in its own place.
        QCOMPARE(panic, (CreatePanicResponseModel {4101, u"v-1"_s, u"tok-x"_s, u"key-x"_s}));
        // Runs after createPanic() has read the answer holding these two values; from then on
        // neither may appear in logged text. The session id is not part of this check.
        const QString logged = ql::Log::redact(u"session v-1 token tok-x key key-x"_s);
        QVERIFY2(!logged.contains(u"tok-x"_s) && !logged.contains(u"key-x"_s), qPrintable(logged));
        QCOMPARE(run(safety->submitCustomForm({})), u"abc-123"_s);
        QCOMPARE(run(safety->getCountryReportPreview(u"a/b"_s)).data, std::optional(u"https://r.invalid/ab"_s));
    }

    void answersOfTheWrongShapeFail_data()
    {
        QTest::addColumn<Reply>("reply");
        // Every row answers with status 200, so the failure has to come from reading the answer
        // and not from the HTTP status.
        QTest::newRow("a list") << Reply::json(200, "[{\"id\":7}]");
        QTest::newRow("no body") << Reply(200);
        // The id is the text "7" instead of the number 7; texts are not converted to numbers.
        QTest::newRow("a member of the wrong type") << Reply::json(200, "{\"id\":\"7\"}");
        QTest::newRow("not JSON") << Reply(200, "7-7", {{"Content-Type", "text/plain"}});
    }

    void answersOfTheWrongShapeFail()
    {
        QFETCH(Reply, reply);
        m_us->on("POST", "/api/v2/contacts/escortlines", reply);
        signIn(u"acc-1"_s);
        // runToEnd() records the failure instead of letting it leave the test, so the outcome can
        // be inspected afterwards.
        const auto outcome = ql::test::runToEnd(repository()->createEscortline({}));
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        // An answer that cannot be read must not cause a second request, which could start a
        // second journey.
        QCOMPARE(m_us->requests().size(), 1);
    }

    void customFormFailureReachesTheCaller()
    {
        // The 500 carries plain text like a good answer of this route, so the status alone has to
        // make the call fail instead of "oops" being returned as the result.
        m_us->on("POST", "/api/v2/contacts/custom-forms", Reply(500, "oops", {{"Content-Type", "text/plain"}}));
        signIn(u"acc-1"_s);
        const auto outcome = ql::test::runToEnd(repository()->submitCustomForm({}));
        QVERIFY(outcome->done);
        // The failure must keep its type on the way through the repository, so that callers can
        // still get at the response and its status.
        const auto failure = ql::test::failureAs<ql::rest::HttpFailure>(*outcome);
        QVERIFY2(failure, qPrintable(outcome->failureText()));
        QCOMPARE(failure->response()->statusCode, 500);
        // The failed form is not sent again.
        QCOMPARE(m_us->requests().size(), 1);
    }

    void nobodySignedInFailsBeforeAnyRequest()
    {
        answerEverySafetyCall(*m_us);
        // The repository can be obtained while nobody is signed in; only using it fails.
        const auto safety = repository();
        // Covers three kinds of call: a plain one, a country report with the source-system header,
        // and the custom form with its text answer.
        for (const Call& attempt : {call([](SafetyRepository&r, const QLAccount&) { return r.createPanic({}); }),
                                    call([](SafetyRepository&r, const QLAccount&) { return r.getAllCountryForReport(); }),
                                    call([](SafetyRepository&r, const QLAccount&) { return r.submitCustomForm({}); })}) {
            // The empty account only fills the parameter, which these three calls ignore. The
            // failure comes from the repository finding no current account.
            QVERIFY_THROWS_EXCEPTION(ql::NullError, run(attempt(*safety, QLAccount {})));
        }
        QVERIFY(m_us->requests().isEmpty());

        signIn(u"acc-1"_s);
        // Signing in does not replace the repository, and the object that failed before now works.
        // It therefore may not remember an account, or the lack of one, from an earlier call.
        QCOMPARE(repository(), safety);
        QCOMPARE(run(safety->createPanic({})).panicId, std::optional<qint64>(123));
        QCOMPARE(m_us->requests().size(), 1);
    }

    // The data source follows the API configuration and the headers the current account; nothing of the
    // first call is kept.
    void eachCallTakesTheCurrentAddressAndAccount()
    {
        answerEverySafetyCall(*m_us);
        // Both servers answer the same routes, so only the request counts reveal which one was
        // addressed.
        answerEverySafetyCall(*m_eu);
        const QLAccount first = signIn(u"acc-1"_s);
        const auto safety = repository();
        run(safety->createPanic({}));

        // Changes the address alone; the account stays signed in and the repository object is
        // kept.
        m_run->container->notifier(ql::rest::qLDovrennaApiConfigProvider)->setRegion(QLRegion::eu);
        run(safety->createPanic({}));
        // The first server stays at its one earlier request, so the second call went to the new
        // address only.
        QCOMPARE(m_us->requests().size(), 1);
        QCOMPARE(m_eu->requests().size(), 1);
        QCOMPARE(m_eu->requests().last().rawPath, "/api/v2/contacts/panics"_ba);
        // Moving to another address does not change the credentials: the token is still that of
        // the first account.
        QCOMPARE(m_eu->requests().last().header("Authorization"), token(first));

        // signIn() stores the account under QLRegion::us, yet the next request still reaches the
        // other server. The address follows the API configuration, not the region saved with the
        // account.
        const QLAccount second = signIn(u"acc-2"_s);
        run(safety->createPanic({}));
        QCOMPARE(m_eu->requests().size(), 2);
        QCOMPARE(m_eu->requests().last().header("Authorization"), token(second));
        QCOMPARE(m_eu->requests().last().header("Client-Id"), "client-acc-2"_ba);
    }

    void locationReportIsAListOfOne()
    {
        // Only this route is registered. It lies outside /api/v2, where the other calls go.
        m_us->on("POST", "/locations/batch", Reply::json(200, "{}"));
        ql::ReportLocationRequestModel record;
        record.deviceId = u"acc-1"_s;
        record.contactId = u"c-1"_s;
        record.udId = u"ud-1"_s;
        record.organizationId = u"7"_s;
        record.deviceLocation = {51.5, -0.12};
        // No account is needed for it.
        run(repository()->reportLocationToGx(record));
        QCOMPARE(m_us->requests().size(), 1);
        const auto& request = m_us->requests().first();
        QCOMPARE(request.method, "POST"_ba);
        QCOMPARE(request.rawTarget, "/locations/batch"_ba);
        // The single record is wrapped in a list. `appId` is not set above, so its 1 is supplied
        // by the record or its writer.
        QCOMPARE(
            request.body,
            sq("[{'appId':1,'deviceId':'acc-1','contactId':'c-1','udId':'ud-1','organizationId':'7','deviceLocation':{'lat':51.5,'lon':-0.12}}]"));
        // This request is identified by an API key header in place of the account's Authorization,
        // which is why it works with nobody signed in.
        QCOMPARE(request.header("x-api-key"), ql::test::HostsOrigins {}.prodKey.toUtf8());
        QVERIFY(!request.hasHeader("Authorization"));
    }

    // The standalone fake server's sample answers serve every safety call for DEMO.
    void sampleDataServesEveryCall()
    {
        QString error;
        // On failure the helper explains itself through `error`, which becomes the message of the
        // check.
        QVERIFY2(ql::test::addSampleRoutes(*m_us, &error), qPrintable(error));
        signIn(u"fake-account-0001"_s);
        try {
            const auto safety = repository();
            QVERIFY(!run(safety->checkIns(CheckInRequestModel::automatic(51.5, -0.12))).id->isEmpty());
            const auto panic = run(safety->createPanic({}));
            QVERIFY(panic.sessionId && panic.token && panic.appKey);
            // The ids are taken from the previous answer rather than written out, so the sample
            // routes have to fit together as a sequence: the panic that was created must also
            // accept the state change.
            QVERIFY(run(safety->changePanicState(*panic.panicId, ChangePanicStateRequestModel::start(*panic.sessionId))).state);
            const auto started = run(safety->createEscortline({}));
            // Ending a journey must answer with the id its start gave.
            QCOMPARE(run(safety->stopEscortline(*started.id, {})).id, started.id);
            QVERIFY(run(safety->emergencyCall({})).id);
            const auto ratings = run(safety->getAllCountryForReport());
            // Without at least one country the loop below would pass without checking anything.
            QVERIFY(!ratings.data->isEmpty());
            const auto legend = run(safety->getCountryReportRatingInfo());
            // Ties three sample answers together: a country's rating must occur in the legend, and
            // its code must lead to a report preview.
            for (const auto& country : *ratings.data) {
                const bool rated = std::any_of(legend.data->cbegin(), legend.data->cend(),
                                               [&](const auto& entry) { return entry.rating == country.rating; });
                QVERIFY2(rated, qPrintable(*country.countryCode));
                QVERIFY(run(safety->getCountryReportPreview(*country.countryCode)).data);
            }
            QVERIFY(!run(safety->submitCustomForm({})).isEmpty());
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
};

#include "tst_safety_repository.moc"

} // namespace QL_FILE_SCOPE

// Provides a main() with a QCoreApplication and no GUI, which is enough for the network traffic
// and lets the test run without a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSafetyRepository)
