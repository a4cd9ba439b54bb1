// Sign-in, device registration, sign-out and the organisation lookups against the fake member API,
// over a real session, account store and chat cache in a temporary home.

#include "session_fixture.h"

#include "../rest_api/account_fixtures.h"
#include "core/error_handling/exception_handler.h"
#include "data/repositories/exception_sign_out.h"
#include "data/repositories/organization_repositories_impl.h"
#include "data/repositories/user_repository_impl.h"
#include "kit/fake_api_server.h"
#include "kit/quiet_server.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using ql::test::FakeApiServer;
using ql::test::Reply;
using Json = nlohmann::ordered_json;

namespace {

// The ids acc-1 and c-1 recur in the sign-in replies, in kChatDevice and in the sign-up links
// below, so that the separate answers describe one member. Change them together.
const QByteArray kContact =
    R"({"accountId":"acc-1","contactId":"c-1","firstName":"Ann","lastName":"Lee","status":"Active","registeredType":null})";
// The organisation name is what the tests read back to tell whose settings are in force. One test
// derives a second answer by replacing "North" with "South", so that word has to stay in the body.
const QByteArray kSettings =
    R"({"organizationId":7,"organizationName":"North","enableScheduling":true,"enableIncidentChat":true,"enableDirectoryChat":true,"enableSecureChat":true,"enableChatReceipt":true,"passcodeSetting":{"enabled":false,"interval":null}})";
// The device id has to match the one the registration answers with, because the PATCH and PUT
// routes of the world below carry it in their paths.
const QByteArray kChatDevice = R"({"contactId":"c-1","authKey":"auth-key","deviceId":"dev-1","description":"macos-dev-1"})";

/// A member API on loopback and a home whose runs (application starts) talk to it.
struct SignInWorld {
    /// With `separateEu`, region eu is answered by `eu`, else by `server` too.
    explicit SignInWorld(bool separateEu = false)
    {
        // Both servers are started before the home is built, since the home is given their
        // origins. The second one runs even when `separateEu` is false; region eu then points at
        // `server`.
        QVERIFY(server.start() != 0);
        QVERIFY(eu.start() != 0);
        home = std::make_unique<test::SessionHome>(server.origin(), separateEu ? eu.origin() : server.origin());
        // These replies carry one complete sign-in: token, member record, settings, device
        // registration or update, chat device. A test changes a step by calling on() again for the
        // same method and path after construction. The replies outlast clear(), which is why a
        // test can clear the requests and sign in again.
        server.on("POST", "/api/v2/authorizations/oauth2/token", Reply::json(200, test::signInJson(u"acc-1"_s, "7", u"a"_s)));
        server.on("GET", "/api/v2/contacts/me", Reply::json(200, kContact));
        server.on("POST", "/api/v2/organizations/settings", Reply::json(200, kSettings));
        server.on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-1"})"));
        server.on("PATCH", "/api/v2/contacts/devices/dev-1", Reply::json(200, R"({"id":"dev-1"})"));
        server.on("PUT", "/api/v2/secure-chats/devices/dev-1", Reply::json(200, kChatDevice));
    }

    ~SignInWorld()
    {
        // The session goes before the run whose container made it, and both go while the home and
        // the two servers still exist.
        session.reset();
        current.reset();
    }

    /// Starts the application again (the previous run ends first) with the push client's token.
    void start(const QString& pushToken, std::vector<Override> extra = {})
    {
        // The old session and run are released before the new run is made on the same home, so two
        // runs of this world are not open on one set of stored data.
        session.reset();
        current.reset();
        // The token is put into the home before newRun(), so that the run being made starts with
        // it. An empty string stands for a client without a token, as signInWithoutPushToken uses
        // it.
        home->pushToken = pushToken;
        current = home->newRun(Json::object(), std::move(extra));
        session = current->start();
    }

    // The repository is looked up in the current run at each call, so it follows a restart. It
    // needs start() to have been called, because `current` is null until then; a reference kept
    // from before a restart belongs to the previous run.
    data::UserRepository& users() const { return *current->container->read(data::userRepositoryProvider); }
    std::shared_ptr<rest::QLInterceptorCache> cache() const { return current->cache(); }

    /// "METHOD raw-path" of every request since the last clear.
    QStringList calls() const
    {
        // Requests to `eu` are not listed here; tests with a separate region look at that server
        // directly. The raw path keeps its percent-encoding, as in "/orgcode/a%2Fb", and leaves
        // out the query, which is compared through rawQuery or rawTarget.
        QStringList lines;
        for (const test::RecordedRequest& request : server.requests())
            lines << QString::fromLatin1(request.method + ' ' + request.rawPath);
        return lines;
    }

    QByteArray tokenOf(const QString& account) const
    {
        // Gives the value in the form of the Authorization header, "token " and the access token,
        // for direct comparison with a recorded request. The account must still hold its
        // authorization when this is called, so take the token before signing it out. An unknown
        // account gives an empty array.
        for (const rest::QLAccount& stored : cache()->getAllAccountAuthorizations()) {
            if (stored.id() == account)
                return "token " + stored.authorization->accessToken.value.toUtf8();
        }
        return {};
    }

    // Members are destroyed in reverse order, so the servers, declared first, outlast the home and
    // the run that send requests to them. Keep new members that use the servers below them.
    FakeApiServer server;
    FakeApiServer eu;
    std::unique_ptr<test::SessionHome> home;
    std::unique_ptr<test::SessionRun> current;
    std::shared_ptr<session::SessionManager> session;
};

QString text(const std::optional<QString>& value)
{
    return value.value_or(u"<none>"_s);
}

/// The calls of a first sign-in with the member record and the settings, which go out together, in the
/// order of the steps that take their answers.
QStringList signInOrder(QStringList calls)
{
    // Sorts positions 1 and 2 and leaves the rest, so the token request must still come first and
    // the device requests last. Use it for a first sign-in that asks for both records: for token,
    // settings, PATCH it would swap the last two, since "PATCH" sorts before "POST". Lists shorter
    // than three are returned unchanged.
    if (calls.size() >= 3)
        std::sort(calls.begin() + 1, calls.begin() + 3); // "GET …/contacts/me" before "POST …/settings"
    return calls;
}

/// The run's store, with the keys of the reads that reached it, in order.
class RecordingSecureStore final : public SecureStore {
public:
    // The inner store is the home's own, so entries and failures that a test sets there also apply
    // to calls made through this wrapper.
    explicit RecordingSecureStore(std::shared_ptr<MemorySecureStore> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The key is noted before it is moved on and before the inner store answers, so a read
        // that fails is counted too. readAll() is forwarded without a note.
        reads << key;
        return m_inner->read(std::move(key));
    }
    QCoro::Task<void> write(QString key, std::optional<QString> value) override
    {
        return m_inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { return m_inner->remove(std::move(key)); }
    QCoro::Task<QMap<QString, QString>> readAll() override { return m_inner->readAll(); }
    QCoro::Task<void> deleteAll() override { return m_inner->deleteAll(); }

    // Starting a run reads the store as well, so a test clears this list after start() and before
    // the sign-in it wants to observe.
    QStringList reads;

private:
    std::shared_ptr<MemorySecureStore> m_inner;
};

// The logger is shared by the whole process, so it is reset before the new sink is installed;
// otherwise a test would depend on what an earlier one had set up. Calling this again within a
// test gives an empty sink, and checks made through it see just the lines logged from then on.
std::shared_ptr<test::CaptureSink> captureLog()
{
    QLLogger::resetForTesting();
    auto sink = std::make_shared<test::CaptureSink>();
    QLLogger::initialize({sink});
    return sink;
}

} // namespace

// Each slot builds its own SignInWorld, so accounts, stored tokens and recorded requests do not
// pass from one test to the next. A slot with a `_data` partner runs once for each row, again with
// a new world each time. The logger is process-wide, so tests that read log lines install their
// own sink first.
class TestUserRepository : public QObject {
    Q_OBJECT

private slots:
    // Runs in three stages: a first sign-in with token t-1 that registers the device, a restart
    // that checks what was stored, and a second sign-in with t-2. The second finds the stored
    // device id dev-1, so it sends a PATCH to that device in place of a POST.
    void signInRegistersTheDeviceAndALaterSignInUpdatesIt()
    {
        SignInWorld world;
        auto log = captureLog();
        world.start(u"t-1"_s);

        const auto signedIn = test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY2(!signedIn->failure, describe(signedIn->failure).c_str());
        QCOMPARE(signedIn->value->individualAccountId, u"acc-1"_s);
        QCOMPARE(signInOrder(world.calls()),
                 (QStringList {u"POST /api/v2/authorizations/oauth2/token"_s, u"GET /api/v2/contacts/me"_s,
                               u"POST /api/v2/organizations/settings"_s, u"POST /api/v2/contacts/devices"_s,
                               u"PUT /api/v2/secure-chats/devices/dev-1"_s}));
        // Index 3 is the registration whichever way the two middle requests arrived: the token
        // request is 0, and the member record and settings take 1 and 2.
        QCOMPARE(world.server.requests().at(3).body, QByteArray(R"({"token":"t-1","type":"Mac","provider":"FCM"})"));
        // Waits for the organisation entry, since it may be recorded after the sign-in itself has
        // finished.
        QVERIFY(test::spinUntil([&] { return world.session->getOrgInfoByOrgId(u"7"_s).has_value(); }));
        QVERIFY(log->all().contains(u"[UpdateDevice]  No Device Id, Registering new device"_s));
        // The log may tell which step was taken, but the push token itself must not appear in it.
        QVERIFY2(!log->all().contains(u"t-1"_s), qPrintable(log->all()));

        // Everything the sign-in recorded is there after a restart.
        world.start(u"t-2"_s);
        log = captureLog();
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-1"_s);
        QCOMPARE(world.session->getClientId(), u"client-acc-1"_s);
        QCOMPARE(world.session->keyValueStorage().getString(u"ACTIVE_ID"_s), u"acc-1"_s);
        QCOMPARE(world.session->getOrgSettings()->organizationName, u"North"_s);
        QCOMPARE(text(world.session->getOrgInfoByOrgId(u"7"_s)->name), u"North"_s);
        // The new run has t-2, yet the store still holds t-1: starting alone does not replace the
        // recorded token. It changes with the sign-in below.
        QCOMPARE(world.home->secureStore->entries().value(u"deviceToken"_s), u"t-1"_s);
        QCOMPARE(text(world.cache()->currentAccount().deviceId), u"dev-1"_s);

        // The same account again with a new token: the contact is known, the device is updated.
        world.server.clear();
        QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        // Compared without signInOrder: with the member record already known there is no pair of
        // concurrent requests here, and the sort would put the PATCH before the settings.
        QCOMPARE(world.calls(),
                 (QStringList {u"POST /api/v2/authorizations/oauth2/token"_s, u"POST /api/v2/organizations/settings"_s,
                               u"PATCH /api/v2/contacts/devices/dev-1"_s}));
        // The member record request is missing this time, so the device request has moved up from
        // index 3 to index 2.
        QCOMPARE(world.server.requests().at(2).body, QByteArray(R"({"token":"t-2","type":"Mac","provider":"FCM"})"));
        QVERIFY(log->all().contains(u"[UpdateDevice]  Updating device info for existing device. (Updated Token was sent)"_s));
        QCOMPARE(world.home->secureStore->entries().value(u"deviceToken"_s), u"t-2"_s);

        QVERIFY2(!log->all().contains(u"t-2"_s), qPrintable(log->all()));
    }

    // The member record and the organisation settings are asked for together: both reach the server before
    // either is answered, and nothing else goes out until both are. Failures are handled as each step's own.
    void memberAndSettingsGoTogether_data()
    {
        QTest::addColumn<int>("meStatus");
        QTest::addColumn<int>("settingsStatus");
        QTest::addColumn<bool>("settingsFirst");
        QTest::newRow("both answer, the settings first") << 200 << 200 << true;
        QTest::newRow("both answer, the member record first") << 200 << 200 << false;
        QTest::newRow("the member record fails: logged, the sign-in goes on") << 500 << 200 << true;
        QTest::newRow("the settings fail: the sign-in fails, no device request") << 200 << 500 << false;
    }
    // Both answers are held at the server and released by hand, one at a time, in the order the
    // row asks for. That makes the overlap of the two requests, and the wait for the slower one,
    // visible without relying on timing.
    void memberAndSettingsGoTogether()
    {
        QFETCH(int, meStatus);
        QFETCH(int, settingsStatus);
        QFETCH(bool, settingsFirst);
        SignInWorld world;
        auto log = captureLog();
        const QByteArray failure = R"({"error":{"code":500,"message":"down"}})";
        world.server.on("GET", "/api/v2/contacts/me",
                        {test::Action::hold(), Reply::json(meStatus, meStatus == 200 ? kContact : failure)});
        world.server.on("POST", "/api/v2/organizations/settings", test::Action::hold());
        world.start(u"t-1"_s);

        // Uses observe(), not runToEnd(): the sign-in cannot finish until this test releases the
        // held answers.
        const auto signedIn = test::observe(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        // Two held answers at once prove the requests overlap. Were one sent after the other's
        // answer, the first would be held, the second would not come, and this wait would fail.
        QVERIFY(test::spinUntil([&] { return world.server.heldReplies().size() == 2; }));
        QCOMPARE(signInOrder(world.calls()),
                 (QStringList {u"POST /api/v2/authorizations/oauth2/token"_s, u"GET /api/v2/contacts/me"_s,
                               u"POST /api/v2/organizations/settings"_s}));
        const auto held = world.server.heldReplies();
        // The two requests may arrive in either order, so the held replies are told apart by path
        // and not by position.
        const auto me = held.at(0)->request().path.endsWith(u"/me"_s) ? held.at(0) : held.at(1);
        const auto settings = held.at(0) == me ? held.at(1) : held.at(0);
        const auto answerMe = [&] { QVERIFY(me->reply(Reply::json(meStatus, meStatus == 200 ? kContact : failure))); };
        const auto answerSettings = [&] {
            QVERIFY(settings->reply(Reply::json(settingsStatus, settingsStatus == 200 ? kSettings : failure)));
        };
        if (settingsFirst)
            answerSettings();
        else
            answerMe();
        QTest::qWait(50); // checks an absence: one answer alone finishes nothing
        QVERIFY(!signedIn->done);
        QVERIFY(!world.calls().contains(u"POST /api/v2/contacts/devices"_s));
        if (settingsFirst)
            answerMe();
        else
            answerSettings();
        QVERIFY(test::spinUntil([&] { return signedIn->done; }));

        const QStringList errors = log->linesAt(LogLevel::Error);
        // Compares two conditions: an error line for getMe is present exactly when the member
        // record failed. With status 500 both sides are true, with 200 both are false, so a stray
        // error line fails the test as well.
        QCOMPARE(!errors.filter(u"[UserRepositoryImpl]  getMe"_s).isEmpty(), meStatus != 200);
        // A failed member record leaves `me` empty on the stored account, while the sign-in goes
        // on to the device registration.
        QCOMPARE(bool(world.cache()->currentAccount().me), meStatus == 200);
        if (settingsStatus != 200) {
            QVERIFY(signedIn->failure);
            QVERIFY(!errors.filter(u"[UserRepositoryImpl]  _login"_s).isEmpty());
            QVERIFY(!world.calls().contains(u"POST /api/v2/contacts/devices"_s));
            // Taken back: nobody is signed in.
            QVERIFY(!world.session->isLoggedIn());
            // Either form counts as signed out: no current account, or one still listed but
            // without an authorization.
            QVERIFY(!world.session->currentAccount() || !world.session->currentAccount()->authorization);
            return;
        }
        QVERIFY2(!signedIn->failure, qPrintable(signedIn->failureText()));
        // Holds for the row with the failed member record too: the device is registered once, and
        // the chat device request below still follows.
        QCOMPARE(world.calls().count(u"POST /api/v2/contacts/devices"_s), 1);
        QCOMPARE(world.session->getOrgSettings()->organizationName, u"North"_s);
        QCOMPARE(text(world.session->currentAccount()->deviceId), u"dev-1"_s);
        QVERIFY(world.calls().contains(u"PUT /api/v2/secure-chats/devices/dev-1"_s));
    }

    // The push token (the program's own client over the secure store) and the previous "deviceToken" are
    // read while the sign-in's first request is out; a failed read fails the sign-in where its step comes,
    // and a refused sign-in leaves nothing stored.
    void signInReadsItsSecretsWhileItsRequestIsOut_data()
    {
        QTest::addColumn<QString>("failingRead");
        QTest::addColumn<int>("signInStatus");
        QTest::newRow("both read, then stored and registered") << QString() << 200;
        QTest::newRow("the push token cannot be read") << InstallationPushClient::tokenKey() << 200;
        QTest::newRow("the previous token cannot be read") << u"deviceToken"_s << 200;
        QTest::newRow("the sign-in is refused") << QString() << 401;
    }
    void signInReadsItsSecretsWhileItsRequestIsOut()
    {
        QFETCH(QString, failingRead);
        QFETCH(int, signInStatus);
        SignInWorld world;
        auto log = captureLog();
        // An older token is stored beforehand, so the rows that fail can show that it was left in
        // place and not overwritten or removed.
        world.home->secureStore->setEntries({{u"deviceToken"_s, u"old-token"_s}});
        auto store = std::make_shared<RecordingSecureStore>(world.home->secureStore);
        QTemporaryDir folder;
        world.server.on("POST", "/api/v2/authorizations/oauth2/token", test::Action::hold());
        // The session's storage and the push client are given the same recording store, so the
        // reads of both land in one list and their order can be compared. The casts give the
        // overrides pointers to the interface types.
        world.start(u"unused"_s, {session::secureStorageProvider.overrideWithValue(std::static_pointer_cast<SecureStore>(store)),
                                  pushClientProvider.overrideWithValue(std::static_pointer_cast<PushClient>(
                                      std::make_shared<InstallationPushClient>(store, folder.path())))});
        store->reads.clear();
        // After the start, which reads "deviceToken" too.
        if (!failingRead.isEmpty())
            world.home->secureStore->failOn(MemorySecureStore::Operation::Read, failingRead);

        // The token request is held, so the sign-in is observed rather than run to its end; it
        // waits for the reply sent further down.
        const auto signedIn = test::observe(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY(test::spinUntil([&] { return world.server.heldReplies().size() == 1; }));
        // The answer to the token request is still held here, so both reads took place without
        // waiting for it. In the rows with a failing read the list is the same, since keys are
        // noted before the store answers.
        QCOMPARE(store->reads, (QStringList {InstallationPushClient::tokenKey(), u"deviceToken"_s}));
        QCOMPARE(world.calls(), QStringList {u"POST /api/v2/authorizations/oauth2/token"_s});
        const QByteArray refused = R"({"error":{"code":401,"message":"no"}})";
        QVERIFY(world.server.heldReplies().at(0)->reply(
            Reply::json(signInStatus, signInStatus == 200 ? test::signInJson(u"acc-1"_s, "7", u"a"_s) : refused)));
        // When a secret could not be read, the sign-in can end while other requests are still out.
        // The test therefore waits for the sign-in first and then for the server to fall quiet,
        // before it compares what was sent.
        QVERIFY(test::spinUntil([&] { return signedIn->done; }));
        // A sign-in that failed early leaves its member record and settings requests to end alone.
        test::waitUntilQuiet(world.server);
        // Read once each: the sign-in took what was read with its request.
        QCOMPARE(store->reads, (QStringList {InstallationPushClient::tokenKey(), u"deviceToken"_s}));

        // Taken straight from the store's entries and not through read(), so neither the recorded
        // list nor a configured read failure affects it.
        const QString pushToken = world.home->secureStore->entries().value(InstallationPushClient::tokenKey());
        if (signInStatus != 200) {
            QVERIFY(signedIn->failure);
            // Nothing follows a refused token request: no member record, no settings, no device,
            // and the stored "deviceToken" keeps its earlier value.
            QCOMPARE(world.calls(), QStringList {u"POST /api/v2/authorizations/oauth2/token"_s});
            QCOMPARE(world.home->secureStore->entries().value(u"deviceToken"_s), u"old-token"_s);
            return;
        }
        if (!failingRead.isEmpty()) {
            QVERIFY(signedIn->failure);
            QVERIFY(!log->linesAt(LogLevel::Error).filter(u"[UserRepositoryImpl]  _login"_s).isEmpty());
            QVERIFY(!world.calls().contains(u"POST /api/v2/contacts/devices"_s));
            // The failed read ends the sign-in before the new token is recorded, so the earlier
            // value is still there, whichever of the two reads failed.
            QCOMPARE(world.home->secureStore->entries().value(u"deviceToken"_s), u"old-token"_s);
            return;
        }
        QVERIFY2(!signedIn->failure, qPrintable(signedIn->failureText()));
        QCOMPARE(signInOrder(world.calls()),
                 (QStringList {u"POST /api/v2/authorizations/oauth2/token"_s, u"GET /api/v2/contacts/me"_s,
                               u"POST /api/v2/organizations/settings"_s, u"POST /api/v2/contacts/devices"_s,
                               u"PUT /api/v2/secure-chats/devices/dev-1"_s}));
        QCOMPARE(pushToken.size(), 43);
        // One token has to appear in three places: under the push client's own key, in the
        // registration body and, as checked below, under "deviceToken".
        QCOMPARE(world.server.requests().at(3).body,
                 "{\"token\":\"" + pushToken.toUtf8() + "\",\"type\":\"Mac\",\"provider\":\"FCM\"}");
        QCOMPARE(world.home->secureStore->entries().value(u"deviceToken"_s), pushToken);
        QVERIFY(log->all().contains(u"[UpdateDevice]  No Device Id, Registering new device"_s));
    }

    // A sign-in that fails after the server signed the member in (a refused keyring, the settings request) is
    // taken back: the member, told it failed, is not signed in in this run nor after a restart, and the next
    // sign-in goes through every step. A second account's failed sign-in leaves the first one signed in.
    void aFailedSignInLeavesNobodySignedIn_data()
    {
        QTest::addColumn<QString>("refusedWrite");
        QTest::addColumn<int>("settingsStatus");
        QTest::addColumn<bool>("secondAccount");
        QTest::newRow("the push token cannot be saved") << InstallationPushClient::tokenKey() << 200 << false;
        QTest::newRow("the device token cannot be saved") << u"deviceToken"_s << 200 << false;
        QTest::newRow("the organisation settings fail") << QString() << 500 << false;
        QTest::newRow("a second account: the first stays signed in") << u"deviceToken"_s << 200 << true;
    }
    // Breaks one step of a sign-in, checks the state at once and again after a restart, and then
    // signs in anew. The restart matters because state undone in memory alone would come back from
    // what was stored.
    void aFailedSignInLeavesNobodySignedIn()
    {
        QFETCH(QString, refusedWrite);
        QFETCH(int, settingsStatus);
        QFETCH(bool, secondAccount);
        SignInWorld world;
        auto log = captureLog();
        QTemporaryDir folder;
        // A second settings answer under another name shows which sign-in the session's settings
        // came from.
        const QByteArray southSettings = QByteArray(kSettings).replace("North", "South");
        if (secondAccount) {
            world.server.on("POST", "/api/v2/authorizations/oauth2/token",
                            QList<test::Action> {Reply::json(200, test::signInJson(u"acc-1"_s, "7", u"a"_s)),
                                                 Reply::json(200, test::signInJson(u"acc-2"_s, "7", u"b"_s))});
        }
        const QByteArray refused = R"({"error":{"code":500,"message":"down"}})";
        // Answers are given in the order of the list. When the settings fail, the first sign-in
        // gets the 500 and the next one "South"; with two accounts, acc-1 gets "North" and the
        // failing acc-2 gets "South".
        world.server.on(
            "POST", "/api/v2/organizations/settings",
            QList<test::Action> {Reply::json(secondAccount ? 200 : settingsStatus, secondAccount ? kSettings : refused),
                                 Reply::json(200, southSettings)});
        // Makes a new client for each run over the same store and folder, so what the push client
        // saved in one run is there for the next.
        const auto pushClient = [&] {
            return pushClientProvider.overrideWithValue(std::static_pointer_cast<PushClient>(
                std::make_shared<InstallationPushClient>(world.home->secureStore, folder.path())));
        };
        world.start(u"unused"_s, {pushClient()});
        // The first account signs in before the write failure is set below; in the other order its
        // own sign-in would be refused as well.
        if (secondAccount)
            QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        if (!refusedWrite.isEmpty())
            world.home->secureStore->failOn(MemorySecureStore::Operation::Write, refusedWrite);

        const auto failed = test::runToEnd(world.users().login(secondAccount ? u"bob"_s : u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY(failed->failure);
        QVERIFY(!log->linesAt(LogLevel::Error).filter(u"[UserRepositoryImpl]  _login"_s).isEmpty());
        // Taking a sign-in back has steps that can fail too, and this log line would report one.
        // The failure must come from the step the row broke and not from the undoing.
        QVERIFY(log->linesAt(LogLevel::Error).filter(u"Could not undo"_s).isEmpty());
        // Used before and after the restart, so both states are held to the same conditions. It
        // reads through `world`, so the second call looks at the new run's session and store.
        const auto checkSignedIn = [&] {
            if (!secondAccount) {
                QVERIFY(!world.session->isLoggedIn());
                QVERIFY(!world.cache()->currentAccount().authorization);
                QVERIFY(!world.session->currentAccount() || !world.session->currentAccount()->authorization);
                QVERIFY(!world.session->getOrgSettings());
                // Accounts may stay in the list after the failure, so the test does not ask for an
                // empty one. What it requires is that none of them holds an authorization.
                for (const rest::QLAccount& account : world.session->accounts())
                    QVERIFY(!account.authorization);
                return;
            }
            // The first account is current again, with its own token and settings.
            QCOMPARE(text(world.cache()->currentAccount().id()), u"acc-1"_s);
            QCOMPARE(text(world.session->currentAccount()->id()), u"acc-1"_s);
            QVERIFY(world.cache()->currentAccount().authorization);
            // "South" here would mean that the failed account's settings had stayed in force.
            QCOMPARE(world.session->getOrgSettings()->organizationName, u"North"_s);
            // An authorization must be present exactly when the account is acc-1, so this catches
            // both a lost first account and a leftover authorization of the second.
            for (const rest::QLAccount& account : world.cache()->getAllAccountAuthorizations())
                QCOMPARE(account.authorization.has_value(), account.id() == u"acc-1"_s);
        };
        checkSignedIn();
        // A failed check inside the lambda returns from the lambda alone, so the test has to ask
        // for the failure itself. Without this it would go on to the restart with a state already
        // known to be wrong.
        if (QTest::currentTestFailed())
            return;

        // Restarted with a keyring that works: as the sign-in left it.
        world.home->secureStore->clearFailures();
        world.start(u"unused"_s, {pushClient()});
        checkSignedIn();
        // The row with two accounts ends here: its first account is still signed in, so there is
        // no signed-out state to start the next sign-in from.
        if (QTest::currentTestFailed() || secondAccount)
            return;

        // The next sign-in completes: settings, current account and device registration.
        world.server.clear();
        const auto again = test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY2(!again->failure, qPrintable(again->failureText()));
        QVERIFY(world.session->isLoggedIn());
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-1"_s);
        // The failed sign-in used up the first settings answer, so "South" shows that this sign-in
        // asked again and did not reuse anything from before.
        QCOMPARE(world.session->getOrgSettings()->organizationName, u"South"_s);
        // The registration is a POST and not a PATCH: the failed sign-in left no device id that
        // could be updated.
        QVERIFY(world.calls().contains(u"POST /api/v2/contacts/devices"_s));
    }

    // Without a push token the sign-in succeeds and stops after the settings. No device request is
    // sent, nothing is stored under "deviceToken", and the account has no device id.
    void signInWithoutPushToken()
    {
        SignInWorld world;
        world.start(QString());
        QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        QCOMPARE(signInOrder(world.calls()),
                 (QStringList {u"POST /api/v2/authorizations/oauth2/token"_s, u"GET /api/v2/contacts/me"_s,
                               u"POST /api/v2/organizations/settings"_s}));
        QVERIFY(!world.home->secureStore->entries().contains(u"deviceToken"_s));
        QVERIFY(!world.cache()->currentAccount().deviceId);
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-1"_s);
    }

    /// The session's own copy of the account gets the device id in the run of the sign-in, whether the
    /// push token came with the sign-in or later; the safety requests read it there.
    void sessionHoldsTheDeviceIdInTheSameRun_data()
    {
        QTest::addColumn<bool>("tokenAtSignIn");
        QTest::newRow("token at sign-in") << true;
        QTest::newRow("token after sign-in") << false;
    }
    // In the first row the sign-in itself brings the device id; in the second it comes from a
    // later updateDevice(). Both must end with the same state in the store and in the session,
    // without a restart in between.
    void sessionHoldsTheDeviceIdInTheSameRun()
    {
        QFETCH(bool, tokenAtSignIn);
        SignInWorld world;
        world.start(tokenAtSignIn ? u"t-1"_s : QString());
        auto heard = std::make_shared<int>(0);
        world.session->addListener([heard] { ++*heard; });
        QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        if (!tokenAtSignIn) {
            QVERIFY(!world.session->currentAccount()->deviceId);
            // The sign-in may already have notified the listener, so the count is taken here and
            // the check asks for an increase, not for a fixed number.
            const int before = *heard;
            const auto updated = test::runToEnd(world.users().updateDevice(u"t-1"_s, u"FCM"_s));
            QVERIFY2(!updated->failure, describe(updated->failure).c_str());
            QVERIFY(*heard > before); // screens reading the account hear the change
        }
        QCOMPARE(text(world.cache()->currentAccount().deviceId), u"dev-1"_s);
        QCOMPARE(text(world.session->currentAccount()->deviceId), u"dev-1"_s);
        // The device id must go into the existing entry; an update that added a changed copy would
        // leave two accounts in the list.
        QCOMPARE(world.session->accounts().size(), 1);
        QCOMPARE(text(world.session->accounts().first().deviceId), u"dev-1"_s);
        // Compares the whole account and not just the device id, so any other field that differs
        // between session and store shows up too.
        QCOMPARE(world.session->getAccountById(u"acc-1"_s), world.cache()->currentAccount());
    }

    void singleSignOnAndCarriedOverAuthorization()
    {
        SignInWorld world;
        world.start(QString());
        world.server.on("POST", "/api/v2/ssoAuthorize", Reply::json(200, test::signInJson(u"acc-1"_s, "7", u"s"_s)));
        const auto sso = test::runToEnd(world.users().ssoLogin(u"k/1+2"_s));
        QVERIFY2(!sso->failure, describe(sso->failure).c_str());
        // The slash and the plus sign have to be escaped, giving %2F and %2B. A bare plus in a
        // query is commonly decoded as a space, which would change the key.
        QCOMPARE(world.server.requests().first().rawTarget, QByteArray("/api/v2/ssoAuthorize?encryptedSsoKey=k%2F1%2B2"));
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-1"_s);

        // A carried-over authorization is stored, refreshed, and the refreshed one gives the client id;
        // the account store keeps the one stored before the refresh.
        world.server.clear();
        const rest::QLAuthorizationDto carried = test::signIn(u"acc-2"_s, "7", u"c"_s);
        QByteArray refreshed = test::signInJson(u"acc-2"_s, "7", u"r"_s);
        // Only the refreshed answer carries this client id, so the checks below can tell which of
        // the two authorizations it was taken from.
        refreshed.replace("client-acc-2", "client-refreshed");
        world.server.on("GET", "/api/v2/authorizations/token/refresh", Reply::json(200, refreshed));
        const auto moved = test::runToEnd(world.users().loginWithAuthorization(carried));
        QVERIFY2(!moved->failure, describe(moved->failure).c_str());
        QCOMPARE(moved->value->clientId, u"client-refreshed"_s);
        QCOMPARE(world.calls().first(), u"GET /api/v2/authorizations/token/refresh"_s);
        // The refresh request is authorised with the refresh token of the carried-over
        // authorization, not with its access token.
        QCOMPARE(world.server.requests().first().header("Authorization"), "token " + carried.refreshToken.value.toUtf8());
        QCOMPARE(world.session->getClientId(), u"client-refreshed"_s);
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-2"_s);
        QCOMPARE(world.cache()->currentAccount().authorization->accessToken.value, carried.accessToken.value);
    }

    void deviceRegistrationRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::newRow("three failures, then the device id") << 3;
        QTest::newRow("eight failures reach the caller") << 8;
    }

    // The number of failures decides the ending: after three, the fourth request gets a device id;
    // eight use up the attempts. The waits are read from the run's clock.
    void deviceRegistrationRetries()
    {
        QFETCH(int, failures);
        SignInWorld world;
        auto log = captureLog();
        QList<test::Action> replies;
        for (int i = 0; i < failures; ++i)
            replies << Reply::json(500, R"({"error":{"code":500,"message":"down"}})");
        if (failures < 8)
            replies << Reply::json(200, R"({"id":"dev-1"})");
        world.server.on("POST", "/api/v2/contacts/devices", replies);
        world.start(u"t-1"_s);
        // Cleared after the start, so the list holds just the waits of this sign-in and can be
        // compared entry by entry.
        world.current->clock.clearSleeps();

        const auto outcome = test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        const int posts = int(world.calls().count(u"POST /api/v2/contacts/devices"_s));
        const QStringList retries = log->lines().filter(u"Retrying device registration after receiving "_s);
        if (failures < 8) {
            QVERIFY(!outcome->failure);
            QCOMPARE(posts, 4);
            QCOMPARE(retries.size(), 3);
            const auto& sleeps = world.current->clock.sleeps();
            // The size is checked before the loop indexes the entries; a shorter list ends the
            // test here.
            QCOMPARE(sleeps.size(), std::size_t(3));
            // Each wait doubles, and a quarter either way is allowed: 300 to 500 for the first,
            // 600 to 1000 for the second, 1200 to 2000 for the third.
            const int expected[] = {400, 800, 1600};
            for (int i = 0; i < 3; ++i) {
                QVERIFY2(sleeps[i].count() >= expected[i] * 0.75 && sleeps[i].count() <= expected[i] * 1.25,
                         qPrintable(QString::number(sleeps[i].count())));
            }
            QCOMPARE(text(world.cache()->currentAccount().deviceId), u"dev-1"_s);
        } else {
            QVERIFY(outcome->failure);
            // The caller gets the server's own failure with its status, not a general one about
            // retries running out.
            const auto failure = test::failureAs<rest::HttpFailure>(*outcome);
            QVERIFY(failure && failure->response()->statusCode == 500);
            QCOMPARE(posts, 8);
            // One fewer than the requests: a retry is logged between two attempts, and none
            // follows the eighth.
            QCOMPARE(retries.size(), 7);
            QVERIFY(!log->linesAt(LogLevel::Error).filter(u"[UserRepositoryImpl]  _login"_s).isEmpty());
        }
    }

    // A registration whose answer was lost after the server took it may have made the device: it is not posted
    // again (that made a second device), and the failure reaches the caller.
    void aRegistrationThatMayHaveArrivedIsNotPostedAgain_data()
    {
        QTest::addColumn<bool>("cutHalfWay");
        QTest::newRow("closed unanswered") << false;
        QTest::newRow("answer cut half-way") << true;
    }
    void aRegistrationThatMayHaveArrivedIsNotPostedAgain()
    {
        QFETCH(bool, cutHalfWay);
        SignInWorld world;
        auto log = captureLog();
        const QByteArray answer = R"({"id":"dev-1"})";
        // A good answer waits behind the lost one. If the registration were sent again, it would
        // succeed, and the checks for a failure and for a single POST would both catch it.
        world.server.on("POST", "/api/v2/contacts/devices",
                        QList<test::Action> {cutHalfWay ? test::Action::cut(Reply::json(200, answer), 4) : test::Action::close(),
                                             Reply::json(200, answer)});
        world.start(u"t-1"_s);
        world.current->clock.clearSleeps();
        const auto outcome = test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY(outcome->failure);
        const auto failure = test::failureAs<rest::HttpFailure>(*outcome);
        // This flag separates the case from a plain 500, which is tried again in the test above:
        // there the server did answer, here its answer was lost.
        QVERIFY(failure && failure->mayHaveArrived());
        QCOMPARE(int(world.calls().count(u"POST /api/v2/contacts/devices"_s)), 1);
        QVERIFY(log->lines().filter(u"Retrying device registration"_s).isEmpty());
        QVERIFY(!world.cache()->currentAccount().deviceId);
    }

    // The member was signed out while the registration was on its way (a session-ending answer to another
    // request): the registration is not tried again for an account that is gone.
    void noRegistrationAttemptsAfterTheMemberIsSignedOut()
    {
        SignInWorld world;
        auto log = captureLog();
        // The authorization is removed while the server is handling the registration, before the
        // sign-in sees any answer. The 500 is a reply that is otherwise tried again, so the single
        // POST below is due to the missing authorization and not to the kind of failure.
        world.server.on("POST", "/api/v2/contacts/devices", [&world](const test::RecordedRequest&) {
            auto stripped = world.cache()->deleteAuthorization(std::nullopt); // runs to its end at once
            Q_UNUSED(stripped);
            return Reply::json(500, R"({"error":{"code":500,"message":"down"}})");
        });
        world.start(u"t-1"_s);
        // What is required of the sign-in is that it ends. Whether it reports a failure is left
        // open; the checks are on the requests, the log and the stored account.
        const auto outcome = test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY(outcome->done);
        QCOMPARE(int(world.calls().count(u"POST /api/v2/contacts/devices"_s)), 1);
        QVERIFY(log->lines().filter(u"Retrying device registration"_s).isEmpty());
        QVERIFY(!world.cache()->currentAccount().authorization);
    }

    void signOutOfTheSecondAccount_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("signed out") << 200;
        QTest::newRow("unauthorised reply ignored") << 401;
        QTest::newRow("server failure reaches the caller") << 500;
    }

    // Signs in two accounts, makes the first one current and signs out the second. The request has
    // to be made for an account that is not the current one, and the current one must not be
    // touched, whatever the server answers.
    void signOutOfTheSecondAccount()
    {
        QFETCH(int, status);
        SignInWorld world;
        // The two sign-ins take these replies in order, so "ann" becomes acc-1 and "bob" acc-2.
        world.server.on("POST", "/api/v2/authorizations/oauth2/token",
                        QList<test::Action> {Reply::json(200, test::signInJson(u"acc-1"_s, "7", u"a"_s)),
                                             Reply::json(200, test::signInJson(u"acc-2"_s, "7", u"b"_s))});
        world.start(u"t-1"_s);
        QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        QVERIFY(!test::runToEnd(world.users().login(u"bob"_s, u"pw"_s, u"7"_s))->failure);
        // Taken now because the sign-out removes the authorization this is built from.
        const QByteArray secondToken = world.tokenOf(u"acc-2"_s);
        // The first account becomes current again, in session and store.
        test::run(world.cache()->setCurrentAccount(u"acc-1"_s));
        // Must follow the change in the store: the session is given the store's current account,
        // which would still be acc-2 if the two lines were swapped.
        test::run(world.session->setActiveAccount(world.cache()->currentAccount()));

        world.server.clear();
        world.server.on("DELETE", "/api/v2/authorizations/logout",
                        status == 200 ? Reply::json(200, R"({"individualAccountId":"acc-2"})")
                                      : Reply::json(status, R"({"error":{"code":1,"message":"no"}})"));
        const auto outcome = test::runToEnd(world.users().signOut(u"acc-2"_s));

        const QList<test::RecordedRequest> deletes = world.server.requests();
        QCOMPARE(deletes.size(), 1);
        // The request must carry acc-2's token although acc-1 is current; the current account's
        // token would end the wrong session.
        QCOMPARE(deletes.first().header("Authorization"), secondToken);
        // Only the 500 reaches the caller. A 401 to the logout request is treated as a completed
        // sign-out.
        QCOMPARE(bool(outcome->failure), status == 500);
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-1"_s);
        QCOMPARE(text(world.cache()->currentAccount().id()), u"acc-1"_s);
        QVERIFY(world.cache()->currentAccount().authorization);
        bool secondHasAuthorization = false;
        bool secondStored = false;
        for (const rest::QLAccount& account : world.cache()->getAllAccountAuthorizations()) {
            // An entry without authorization in organisation 7 is counted as the second account
            // even if its id does not match. It cannot be acc-1, whose authorization was checked
            // just above.
            if (account.id() == u"acc-2"_s || (!account.authorization && account.organizationId == u"7"_s)) {
                secondStored = true;
                secondHasAuthorization = secondHasAuthorization || account.authorization.has_value();
            }
        }
        // Holds for all three rows: even when the server failed, the second account keeps no
        // authorization on this machine. Removal of the whole entry is required below for status
        // 200 alone.
        QVERIFY(!secondHasAuthorization);
        if (status == 200)
            QVERIFY(!secondStored);
    }

    void autoSignup()
    {
        SignInWorld world;
        world.start(u"t-1"_s);
        std::optional<rest::QLRegion> regionAtRequest;
        // The region is read inside the reply handler, at the moment the request arrives. Reading
        // it after the sign-up would not show that it had been set before the request went out.
        world.server.on("GET", "/api/v2/autoSignUp", [&](const test::RecordedRequest&) {
            regionAtRequest = world.session->deviceRegion();
            return Reply::json(200, test::signInJson(u"acc-1"_s, "7", u"a"_s));
        });
        const auto first = test::runToEnd(world.users().autoSignup(u"7"_s, u"c-1"_s, u"123"_s, u"k"_s, rest::QLRegion::eu));
        QVERIFY2(!first->failure, describe(first->failure).c_str());
        QVERIFY(regionAtRequest == rest::QLRegion::eu);
        QCOMPARE(world.server.requests().first().rawQuery, QByteArray("organizationId=7&contactId=c-1&time=123&key=k"));

        // Another account signs in; the link of the first one again is refused, and nothing moves.
        world.server.on("POST", "/api/v2/authorizations/oauth2/token",
                        Reply::json(200, test::signInJson(u"acc-2"_s, "7", u"b"_s)));
        QVERIFY(!test::runToEnd(world.users().login(u"bob"_s, u"pw"_s, u"7"_s))->failure);
        // The time differs from the first link's, 124 against 123, so the refusal does not depend
        // on the link being identical.
        const auto again = test::runToEnd(world.users().autoSignup(u"7"_s, u"c-1"_s, u"124"_s, u"k"_s, rest::QLRegion::eu));
        const auto refused = test::failureAs<rest::QLAppException>(*again);
        QVERIFY(refused);
        QCOMPARE(refused->code(), qint64(9000));
        QCOMPARE(text(world.cache()->currentAccount().id()), u"acc-2"_s);
        QCOMPARE(text(world.session->currentAccount()->id()), u"acc-2"_s);
    }

    // The sign-up is sent to the link's region, which holds the invitation; a refused one leaves the
    // requests of the member already signed in where they were.
    void autoSignupGoesToTheLinksRegion_data()
    {
        QTest::addColumn<bool>("euLink");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("eu link") << true << 200 << false;
        QTest::newRow("us link") << false << 200 << false;
        QTest::newRow("eu link while a us member is signed in") << true << 200 << true;
        QTest::newRow("eu link refused while a us member is signed in") << true << 400 << true;
    }

    // Uses two separate servers, so the region a request went to can be seen from which one
    // recorded it. Each row picks the link's server and requires the other to stay untouched by
    // the sign-up.
    void autoSignupGoesToTheLinksRegion()
    {
        QFETCH(bool, euLink);
        QFETCH(int, status);
        QFETCH(bool, signedIn);
        SignInWorld world(true);
        world.start(u"t-1"_s);
        if (signedIn) {
            world.server.on("POST", "/api/v2/authorizations/oauth2/token",
                            Reply::json(200, test::signInJson(u"acc-2"_s, "7", u"b"_s)));
            QVERIFY(!test::runToEnd(world.users().login(u"bob"_s, u"pw"_s, u"7"_s))->failure);
        }
        FakeApiServer& linkServer = euLink ? world.eu : world.server;
        FakeApiServer& otherServer = euLink ? world.server : world.eu;
        const QByteArray reply = status == 200 ? test::signInJson(u"acc-1"_s, "7", u"a"_s)
                                               : QByteArray(R"({"error":{"code":99994,"message":"invalid"}})");
        // The earlier sign-in of acc-2 has left requests on `server`; both lists are emptied so
        // that the counts below start with the sign-up.
        world.server.clear();
        world.eu.clear();
        // The world sets up default replies for `server` alone, so the link's server is given the
        // full set of a sign-in here, which `eu` needs.
        linkServer.on("GET", "/api/v2/autoSignUp", Reply::json(status, reply));
        linkServer.on("GET", "/api/v2/contacts/me", Reply::json(200, kContact));
        linkServer.on("POST", "/api/v2/organizations/settings", Reply::json(200, kSettings));
        linkServer.on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-1"})"));
        linkServer.on("PUT", "/api/v2/secure-chats/devices/dev-1", Reply::json(200, kChatDevice));

        const auto outcome = test::runToEnd(
            world.users().autoSignup(u"7"_s, u"c-1"_s, u"123"_s, u"k"_s, euLink ? rest::QLRegion::eu : rest::QLRegion::us));
        QCOMPARE(linkServer.requests().first().method + ' ' + linkServer.requests().first().rawPath,
                 QByteArray("GET /api/v2/autoSignUp"));
        QCOMPARE(otherServer.requests().size(), 0);
        if (status != 200) {
            QVERIFY(outcome->failure);
            // The member signed in before goes on with the server of their own region.
            QCOMPARE(text(world.session->currentAccount()->id()), u"acc-2"_s);
            world.server.on("GET", "/api/v2/contacts/me", Reply::json(200, kContact));
            QVERIFY(!test::runToEnd(world.users().getMe())->failure);
            // One request on each side: getMe went to the member's own server, and `eu` still has
            // just the refused sign-up. Had the link's region stayed in force, the counts would be
            // 0 and 2.
            QCOMPARE(world.server.requests().size(), 1);
            QCOMPARE(world.eu.requests().size(), 1);
            return;
        }
        QVERIFY2(!outcome->failure, describe(outcome->failure).c_str());
        const rest::QLAccount account = world.cache()->currentAccount();
        QCOMPARE(text(account.id()), u"acc-1"_s);
        // The region is stored with the account, and so differs between the eu and us rows.
        QVERIFY(account.region == (euLink ? rest::QLRegion::eu : rest::QLRegion::us));
        // The whole sign-in went to the link's region.
        QCOMPARE(otherServer.requests().size(), 0);
    }

    // Needs a started run but no sign-in. The first lookup moves the device to region eu; the
    // world has no separate eu server, so `server` answers the second lookup too and calls() lists
    // both.
    void organisationLookups()
    {
        SignInWorld world;
        world.start(u"t-1"_s);
        // The route is registered with the decoded path, while the client sends the slash inside
        // the code as %2F. The last check of this test compares the raw form; an unescaped slash
        // would split the code into two path segments.
        world.server.on("GET", "/api/v2/orgcode/a/b",
                        Reply::json(200, R"({"region":"EU","organizationId":"7","organizationCode":"a/b","isEnabled":true})"));
        world.server.on(
            "GET", "/api/v2/organizations/information/7/x",
            Reply::json(200, R"({"organizationId":"7","organizationName":"North","ssoSetting":{"enabledSSO":"true"}})"));
        const auto info =
            test::runToEnd(world.current->container->read(data::orgCodeRepositoryProvider)->getCompanyInfo(u"a/b"_s));
        QVERIFY2(!info->failure, describe(info->failure).c_str());
        QVERIFY(world.session->deviceRegion() == rest::QLRegion::eu);
        // The code is saved apart from the lookup's own result, so the test waits for it to
        // appear.
        QVERIFY(test::spinUntil([&] { return world.session->keyValueStorage().getString(u"org_code"_s) == u"a/b"_s; }));

        const auto organisation = test::runToEnd(world.users().getOrganizationById(u"7/x"_s));
        QVERIFY2(!organisation->failure, describe(organisation->failure).c_str());
        QCOMPARE(text(organisation->value->organizationName), u"North"_s);
        QCOMPARE(text(organisation->value->ssoSetting->enabledSSO), u"true"_s);
        QCOMPARE(world.calls(), (QStringList {u"GET /api/v2/orgcode/a%2Fb"_s, u"GET /api/v2/organizations/information/7%2Fx"_s}));
    }

    void alertSoundsFollowTheApiConfiguration()
    {
        SignInWorld world(true);
        world.start(u"t-1"_s);
        QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        world.server.on("GET", "/api/v2/contacts/preferences",
                        Reply::json(200, R"({"prioritySound":"a","nonPrioritySound":null,"criticalSound":"c","code":0})"));
        world.eu.on("PATCH", "/api/v2/contacts/preferences",
                    Reply::json(200, R"({"prioritySound":"b","nonPrioritySound":null,"criticalSound":"c","code":0})"));
        // Read once and kept over the change of region. A repository that had fixed its address
        // when it was made would send the second request to the old server.
        const auto repository = world.current->container->read(data::orgSettingsRepositoryProvider);
        const auto before = test::runToEnd(repository->getNotificationSettings());
        QVERIFY2(!before->failure, describe(before->failure).c_str());
        QCOMPARE(text(before->value->prioritySound), u"a"_s);

        // The same repository reaches the server of the new region.
        world.current->container->notifier(rest::qLDovrennaApiConfigProvider)->setRegion(rest::QLRegion::eu);
        const auto after = test::runToEnd(repository->patchNotificationSettings(Json {{"prioritySound", "b"}}));
        QVERIFY2(!after->failure, describe(after->failure).c_str());
        QCOMPARE(text(after->value->prioritySound), u"b"_s);
        // The sign-in and the first read went to `server`, so the update is the single request
        // recorded by `eu`.
        QCOMPARE(world.eu.requests().size(), 1);
        QCOMPARE(world.eu.requests().first().body, QByteArray(R"({"prioritySound":"b"})"));
    }

    // Handles two failures in turn: one from a refused sign-in, which must change nothing, and one
    // from an ordinary request, which must sign the member out through the session and send the
    // screen to the company code route.
    void exceptionHandlerSignsOutThroughTheSession()
    {
        SignInWorld world;
        QStringList routes;
        // Replaces the sign-out step with the real one over this session, and gives it a function
        // that notes the route instead of showing a screen.
        world.start(u"t-1"_s, {exceptionSignOutProvider.overrideWith([&routes](Ref& ref) {
                        return std::static_pointer_cast<ExceptionSignOut>(
                            std::make_shared<data::SessionExceptionSignOut>(ref, [&routes](QString route) { routes << route; }));
                    })});
        QVERIFY(!test::runToEnd(world.users().login(u"ann"_s, u"pw"_s, u"7"_s))->failure);
        const auto handler = world.current->container->read(exceptionHandlerProvider);

        // 11022 of a failed sign-in of another account signs nobody out.
        world.server.clear();
        world.server.on("POST", "/api/v2/authorizations/oauth2/token",
                        Reply::json(400, R"({"error":{"code":11022,"message":"wrong"}})"));
        const auto wrong = test::runToEnd(world.users().login(u"bob"_s, u"typo"_s, u"7"_s));
        QVERIFY(wrong->failure);
        QVERIFY(test::runToEnd(handler->handle(wrong->failure))->done);
        // The handler sent nothing of its own: the refused sign-in is the one request, with no
        // logout after it.
        QCOMPARE(world.calls(), QStringList {u"POST /api/v2/authorizations/oauth2/token"_s});
        QVERIFY(world.session->isLoggedIn());

        // A session-ending code of another request signs the account out; no bar host, so no toast.
        world.server.clear();
        world.server.on("GET", "/api/v2/incidents/1", Reply::json(500, R"({"error":{"code":99999,"message":"wiped"}})"));
        world.server.on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, R"({"individualAccountId":"acc-1"})"));
        const auto client = world.current->container->read(rest::qlHttpClientProvider);
        const QString base = world.current->container->read(rest::qLDovrennaApiConfigProvider).baseUrl;
        // Sent through the run's own client, with its base address, so the failure reaches the
        // handler in the form an ordinary request of the program gives it.
        const auto failed = test::runToEnd(client->send(client->request("GET", base, u"/incidents/1"_s)));
        QVERIFY(failed->failure);
        QVERIFY(test::runToEnd(handler->handle(failed->failure))->done);
        // The logout follows the failed request, so the server is told as well and the account is
        // not merely dropped here.
        QCOMPARE(world.calls(), (QStringList {u"GET /api/v2/incidents/1"_s, u"DELETE /api/v2/authorizations/logout"_s}));
        QVERIFY(!world.session->isLoggedIn());
        QVERIFY(!world.session->currentAccount());
        // A single route over the whole test, which also shows that the refused sign-in earlier
        // did not lead to another screen.
        QCOMPARE(routes, QStringList {u"/companyCode"_s});
    }
};

#include "tst_user_repository.moc"

} // namespace QL_FILE_SCOPE

// Creates a core application without a GUI, so the tests need no display. The class is named with
// its namespace because this line stands outside it.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestUserRepository)
