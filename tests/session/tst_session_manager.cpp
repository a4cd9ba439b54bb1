/*
 * Checks how a session starts, restores itself, stores its settings and signs out, by running it
 * over box files, a secure store and preferences that belong to one test. A test that needs a
 * session builds a SessionHome, prepares its flavour, wiring, legacy boxes or failures, and only
 * then asks for a run, because the run takes these over when it is created. Starting the run
 * yields the session; the checks then compare what the session returns with what reached the box,
 * the account store, the secure store, the preferences and the log. Restart tests destroy one run
 * before the next opens the same files. The log sink is shared by the whole class and emptied
 * before each test row, so exact line counts hold.
 */
#include "session_fixture.h"

#include "../rest_api/account_fixtures.h"
#include "core/http_client/api_manager.h"
#include "core/http_client/session_support_files.h"
#include "kernel/json/json.h"
#include "kit/gate.h"
#include "ql_logging/log.h"
#include "ql_logging/log_file_service.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "startup/service_wiring.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::rest::QLAccount;
using ql::rest::QLRegion;
using ql::CountryModel;
using ql::session::OrganizationInformation;
using ql::session::SessionManager;
using Json = nlohmann::ordered_json;

namespace {

// General box keys that a sign-out must remove, including when the account signed out is not the
// current one. The sign-out test fills them all beforehand, so a key that survives is noticed.
const QStringList kSignOutKeys = {u"safety_phone_number"_s,
                                  u"duressCode"_s,
                                  u"safety_auto_checkin_enabled"_s,
                                  u"showedEscortlineExplanation"_s,
                                  u"completedSafetyOnboarding"_s,
                                  u"org_settings"_s,
                                  u"safety_phone_country"_s,
                                  u"safety_emergency_country"_s,
                                  u"escortlineInfo"_s,
                                  u"escortlineInfoRemainingAttempts"_s,
                                  u"privateIncidentZoneEnabled"_s,
                                  u"token_expiry"_s,
                                  u"advanced_settings"_s};
// General box keys that must come through a sign-out with their value unchanged.
const QStringList kKeptKeys = {u"sosMapRepositioningEnabled"_s, u"simple_org_info_map"_s, u"CLIENT_ID"_s};

// Takes the four fields that the move of legacy accounts turns on; std::nullopt stands for a field
// the old record never had. The record's remaining fields keep their defaults until a test sets
// them.
ql::AccountBoxModel legacyRecord(std::optional<QString> id, std::optional<QString> access, std::optional<QString> refresh,
                                 std::optional<QString> organizationId)
{
    ql::AccountBoxModel record;
    record.id = std::move(id);
    record.accessToken = std::move(access);
    record.refreshToken = std::move(refresh);
    record.organizationId = std::move(organizationId);
    return record;
}

// Derives both names from the code, so countries with different codes differ in three fields,
// while the phone prefix stays 44 for them all. For "gb" the result is "Name gb", "Native gb",
// "gb", "44", the text the setter rows expect in the box.
CountryModel country(const QString& code)
{
    return CountryModel {u"Name "_s + code, u"Native "_s + code, code, u"44"_s};
}

// The name follows from the id, so settings for 5 and 6 differ in both fields and a comparison
// shows which stored version was returned.
ql::rest::QLOrganizationSettingsDto orgSettings(qint64 organizationId)
{
    ql::rest::QLOrganizationSettingsDto settings;
    settings.organizationId = organizationId;
    settings.organizationName = u"Org "_s + QString::number(organizationId);
    return settings;
}

/// An account signed in as `id`, as sign-in hands it to the session.
QLAccount accountOf(const QString& id)
{
    // Built in memory without the account store, so a test can hand the session an account that
    // the store does not hold.
    QLAccount account;
    account.authorization = ql::test::signIn(id, "7", id);
    return account;
}

/// The run's secure messaging, whose initialisation waits for the test's gate and may fail instead.
class HeldChat final : public ql::session::SessionChat {
public:
    // Wraps the chat the program would have used, so that once the gate opens a held start-up goes
    // on exactly as an unheld one.
    explicit HeldChat(std::shared_ptr<ql::session::SessionChat> chat) : m_chat(std::move(chat)) {}
    QCoro::Task<void> initialize() override
    {
        // The wait comes before the failure is looked at, so a test may choose the failure after
        // start-up has begun, provided it does so before opening the gate.
        co_await gate.wait();
        if (!failure.isEmpty())
            throw ql::Exception(failure.toStdString());
        // Reached only without a failure; a start made to fail leaves the wrapped chat
        // uninitialised.
        co_await m_chat->initialize();
    }
    // From here down the calls pass straight through without waiting for the gate, so only
    // initialisation is held back.
    QCoro::Task<void> saveTheme(ql::session::ThemeMode mode) override { return m_chat->saveTheme(mode); }
    QCoro::Task<void> saveOrganizationSettings(ql::rest::QLOrganizationSettingsDto settings) override
    {
        return m_chat->saveOrganizationSettings(std::move(settings));
    }
    QCoro::Task<ql::rest::QLOrganizationSettingsDto> fetchOrganizationSettings() override
    {
        return m_chat->fetchOrganizationSettings();
    }
    QCoro::Task<void> registerDeviceIfNone(QString deviceId) override
    {
        return m_chat->registerDeviceIfNone(std::move(deviceId));
    }
    QCoro::Task<void> signOut(QString individualAccountId) override { return m_chat->signOut(std::move(individualAccountId)); }
    void forgetChatUser() override { m_chat->forgetChatUser(); }

    ql::test::Gate gate;
    // Text of the exception that initialisation throws; empty lets it succeed.
    QString failure;

private:
    std::shared_ptr<ql::session::SessionChat> m_chat;
};

/// An override that holds the run's secure messaging in `held`.
ql::Override holdChat(std::shared_ptr<HeldChat>& held)
{
    // The caller's pointer is captured by reference and so must outlive the container's use of
    // this override. It stays null until the session asks for its chat, which lets a test tell
    // whether start-up got that far.
    return ql::session::sessionChatProvider.overrideWith([&held](ql::Ref& ref) -> std::shared_ptr<ql::session::SessionChat> {
        held = std::make_shared<HeldChat>(ql::app::buildSessionChat(ref));
        return held;
    });
}

/// The general box's frames as the independent decoder reads them, with the box key of `store`.
QByteArray decodedGeneralBox(const ql::MemorySecureStore& store, const QString& folder)
{
    // The secure store keeps the box key as URL-safe Base64 text, while the decoder script takes
    // it in hexadecimal, so it is converted through the raw bytes.
    const QByteArray key = QByteArray::fromBase64(store.entries().value(ql::QLLocalStorage::boxKeyEntry()).toLatin1(),
                                                  QByteArray::Base64UrlEncoding);
    QProcess process;
    process.start(QStandardPaths::findExecutable(u"python3"_s),
                  {QStringLiteral(QL_SOURCE_DIR "/tests/storage/box_decoder.py"), u"decode"_s, u"--key-hex"_s,
                   QString::fromLatin1(key.toHex()), folder + u"/quillorane_box.boxdb"_s});
    // An empty result stands for every failure here: an interpreter that did not start, a run
    // longer than 60 seconds or a non-zero exit code. Callers therefore have to test for empty
    // before parsing.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

// Qt Test calls the private slots in the order they are declared and runs a test once per row of
// its "_data" slot. Tests share no home, so they do not depend on one another; the log sink and
// the process-wide logger are what they have in common.
class TestSessionManager : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

    /// Signs `id` in (organisation `org`, region `region`) in the account store and makes it the session's active account.
    QLAccount signIn(ql::test::SessionRun& run, SessionManager& session, const QString& id, const QByteArray& org,
                     QLRegion region = QLRegion::us)
    {
        // The account is saved first and then read back, so the session receives it as the store
        // holds it, region included. Signing in a second account makes that one current, and the
        // sign-out test relies on this order.
        ql::test::run(run.cache()->saveAuthorization(ql::test::signIn(id, org, id), region));
        const QLAccount account = run.cache()->currentAccount();
        ql::test::run(session.setActiveAccount(account));
        return account;
    }

private slots:
    void initTestCase()
    {
        // Qt builds its standard application data paths from these two names, so they are set
        // before the first test creates its home.
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
        // The logger is set up once for the process with the sink the tests count lines in.
        ql::QLLogger::initialize({m_sink});
    }
    // Qt Test calls this before each test row, so a count such as "exactly one line" covers that
    // row's own start-up and actions, not those of earlier rows.
    void init() { m_sink->clear(); }

    void freshStartStoresTheFlavoursEnvironment_data()
    {
        QTest::addColumn<ql::AppFlavor>("flavor");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<ql::rest::QLEnvironment>("value");
        QTest::addColumn<QString>("memberApi");
        // Production has an origin of its own in the hosts file. Were another environment picked
        // by mistake, the address would begin with a different host and the row would fail.
        QTest::newRow("prod") << ql::AppFlavor::prod << u"Environment.prod"_s << ql::rest::QLEnvironment::prod
                              << ql::test::kProdUsOrigin + u"/api/v2"_s;
        QTest::newRow("dev: the default environment")
            << ql::AppFlavor::dev << u"Environment.qa1"_s << ql::rest::QLEnvironment::qa1 << ql::test::kUsOrigin + u"/api/v2"_s;
    }
    void freshStartStoresTheFlavoursEnvironment()
    {
        QFETCH(ql::AppFlavor, flavor);
        QFETCH(QString, environment);
        QFETCH(ql::rest::QLEnvironment, value);
        QFETCH(QString, memberApi);
        ql::test::SessionHome home;
        // The flavour is copied into the run by newRun(), so setting it later would have no effect
        // on that run.
        home.flavor = flavor;
        auto run = home.newRun();
        auto session = run->start();

        // The environment has to agree in four places: the general box, the session's getter, the
        // API configuration and the account store's cache. A start that updated only some of them
        // would send requests to one environment and keep accounts under another.
        QCOMPARE(session->keyValueStorage().getString(u"env"_s), environment);
        QCOMPARE(session->getEnv(), environment);
        QCOMPARE(run->container->read(ql::rest::qLDovrennaApiConfigProvider).baseUrl, memberApi);
        QCOMPARE(run->cache()->environment(), value);
        QVERIFY(!session->isLoggedIn());
        QVERIFY(!session->getToken());
        QVERIFY(run->container->read(ql::sm::qlSecureMessagingProvider)->isInitialized());
        QVERIFY(!session->currentAccount()); // nothing to move: the restore stops after the legacy step
        // The address builder reads this session: no account, device region us, environment prod.
        const auto addresses = run->container->read(ql::apiManagerProvider);
        // Compares addresses, not contents: the address builder must hold this very session, or
        // later changes of account would not reach it.
        QCOMPARE(addresses->session().get(), static_cast<ql::ApiSession*>(session.get()));
        QCOMPARE(addresses->getMobileApiUrl(), memberApi);

        // The file is decoded while the run is still open, so the environment must have reached
        // the disk by the end of start-up and not merely at the closing of the box.
        const QByteArray decoded = decodedGeneralBox(*home.secureStore, home.home.appDataPath());
        QVERIFY2(!decoded.isEmpty(), "the box decoder failed");
        const Json frames = Json::parse(decoded.toStdString())["frames"];
        bool found = false;
        // One matching frame is enough, wherever it stands in the file. The value is looked at
        // only in frames whose key is "env", because && stops at the first mismatch.
        for (const Json& frame : frames)
            found = found || (frame["key"] == "env" && frame["value"]["v"] == environment.toStdString());
        QVERIFY2(found, decoded.constData());
    }

    void environmentByText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ql::rest::QLEnvironment>("environment");
        QTest::newRow("prod") << u"Environment.prod"_s << ql::rest::QLEnvironment::prod;
        QTest::newRow("dev3") << u"Environment.dev3"_s << ql::rest::QLEnvironment::dev3;
        QTest::newRow("stage") << u"Environment.stage"_s << ql::rest::QLEnvironment::stage;
        // Empty and unknown texts do not fail; they fall back to qa1, so a damaged stored value
        // cannot stop the start but does not lead to production either.
        QTest::newRow("empty") << QString() << ql::rest::QLEnvironment::qa1;
        QTest::newRow("unknown") << u"Environment.uat"_s << ql::rest::QLEnvironment::qa1;
        // The whole text has to match. This one ends in "Environment.prod", so a comparison of
        // endings alone would wrongly choose production.
        QTest::newRow("full enum text") << u"QLEnvironment.prod"_s << ql::rest::QLEnvironment::qa1;
    }
    void environmentByText()
    {
        QFETCH(QString, text);
        QFETCH(ql::rest::QLEnvironment, environment);
        QCOMPARE(SessionManager::environmentByText(text), environment);
    }

    void legacyAccountsMoveOnce()
    {
        ql::test::SessionHome home;
        // The one complete record of the three, and the only one expected in the account store. Of
        // the others, "acc-2" has no organisation id and "acc-3" has neither an access token nor a
        // numeric organisation id.
        ql::AccountBoxModel first = legacyRecord(u"acc-1"_s, u"access-1"_s, u"refresh-1"_s, u"42"_s);
        first.organizationName = u"North"_s;
        // The old region text is not the name of an enum value; "eu-west" has to come out as
        // QLRegion::eu.
        first.region = u"eu-west"_s;
        first.firstName = u"Jo"_s;
        first.lastName = u"Neil"_s;
        first.contactId = u"c-1"_s;
        first.deviceId = u"d-1"_s;
        // The boxes are written and closed before the run exists, with the key from the same
        // secure store, so the run can open and decrypt them.
        home.writeLegacyBoxes({first, legacyRecord(u"acc-2"_s, u"access-2"_s, u"refresh-2"_s, std::nullopt),
                               legacyRecord(u"acc-3"_s, std::nullopt, u"refresh-3"_s, u"4x2"_s)},
                              {{u"ACTIVE_ID"_s, u"acc-1"_s}, {u"CLIENT_ID"_s, u"client-9"_s}, {u"theme"_s, u"ThemeMode.dark"_s}});
        // The old push token lay in the secure store and not in a box; the move has to carry it
        // into the account store's cache, where it is checked below.
        ql::test::run(home.secureStore->write(u"deviceToken"_s, u"push-1"_s));

        auto run = home.newRun();
        auto session = run->start();

        const QList<QLAccount> stored = run->cache()->getAllAccountAuthorizations();
        QCOMPARE(stored.size(), 1);
        const QLAccount& account = stored.first();
        QCOMPARE(account.id(), u"acc-1"_s);
        QCOMPARE(account.organizationId, u"42"_s);
        QCOMPARE(account.region, QLRegion::eu);
        QCOMPARE(account.deviceId, u"d-1"_s);
        // The client id was never part of the account record. It comes from "CLIENT_ID" in the
        // general box and is joined to the moved account.
        QCOMPARE(account.authorization->clientId, u"client-9"_s);
        QCOMPARE(account.authorization->accessToken.value, u"access-1"_s);
        QCOMPARE(account.authorization->refreshToken.value, u"refresh-1"_s);
        QCOMPARE(account.me->contactId, u"c-1"_s);
        QCOMPARE(account.me->fullName(), u"Jo Neil"_s);
        QCOMPARE(run->cache()->currentAccount().id(), account.id());
        QCOMPARE(run->cache()->pushToken(), u"push-1"_s);
        // This flag lives in the preferences, outside the boxes, and keeps later starts from
        // moving the same records again.
        QCOMPARE(home.preferences.getBool(u"ql_hasMigrated_auth"_s), true);
        QCOMPARE(session->currentAccount()->id(), account.id());
        QCOMPARE(session->accounts(), QList<QLAccount> {account});
        QVERIFY(session->isLoggedIn());
        // The theme was stored only in the general box; starting the session copies it to the
        // preferences under the messaging key.
        QCOMPARE(home.preferences.getString(u"ql_sm_theme"_s), u"ThemeMode.dark"_s);
        // The two addresses differ on purpose. The address builder follows the current account's
        // region, eu, while the API configuration follows the device region, which stays us
        // because the old box held none.
        QCOMPARE(run->container->read(ql::apiManagerProvider)->getMobileApiUrl(), ql::test::kEuOrigin + u"/api/v2"_s);
        QCOMPARE(run->container->read(ql::rest::qLDovrennaApiConfigProvider).baseUrl, ql::test::kProdUsOrigin + u"/api/v2"_s);
        QCOMPARE(session->getTheme(), ql::session::ThemeMode::Dark);

        // Entries are keyed by the organisation id as text and hold it again as a number. Only
        // "acc-1" contributes one: the other records have no usable organisation id.
        QCOMPARE(ql::json::dump(*session->keyValueStorage().getMap(u"simple_org_info_map"_s)),
                 QByteArray("{\"42\":{\"id\":42,\"name\":\"North\"}}"));
        // The id of "acc-3" is parsed although the account itself is not moved. The bad text costs
        // one log line and does not end the start.
        QCOMPARE(m_sink->count(u"\"4x2\" is not a decimal integer"_s), 1);

        ql::test::run(session->initInfo()); // moves nothing a second time
        QCOMPARE(run->cache()->getAllAccountAuthorizations().size(), 1);
    }

    void legacyAccountWithoutRefreshTokenStaysSignedIn()
    {
        ql::test::SessionHome home;
        // A refresh token is not required for the move, unlike the access token, without which a
        // record stays behind.
        home.writeLegacyBoxes({legacyRecord(u"acc-7"_s, u"access-7"_s, std::nullopt, u"7"_s)}, {{u"ACTIVE_ID"_s, u"acc-7"_s}});
        auto run = home.newRun();
        auto session = run->start();
        QVERIFY(session->isLoggedIn());
        QCOMPARE(session->getToken(), u"access-7"_s);
        // The absent token is stored as an empty string, so code reading it has to treat empty as
        // none. The log line checked next is the only other trace of it.
        QCOMPARE(run->cache()->currentAccount().authorization->refreshToken.value, QString());
        QCOMPARE(m_sink->count(u"has no refresh token"_s), 1);
    }

    void signOut_data()
    {
        QTest::addColumn<QString>("signedOut");
        QTest::addColumn<bool>("twoAccounts");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("unregisterFails");
        QTest::addColumn<QString>("current");     // empty: none
        QTest::addColumn<bool>("secretsCleared"); // every entry but the box keys and the database password

        // Who signs out and what must remain. Secrets are cleared only with the last account,
        // since a remaining account still needs the messaging key.
        const struct {
            const char* name;
            QString signedOut;
            bool twoAccounts;
            QString current;
            bool cleared;
        } cases[] = {
            {"another remains", u"acc-1"_s, true, u"acc-2"_s, false},
            {"last account", u"acc-1"_s, false, QString(), true},
            {"not the current one", u"acc-2"_s, true, u"acc-1"_s, false},
        };
        // The state of the push service at sign-out. In no case may it keep the member signed in.
        const struct {
            const char* name;
            bool online;
            bool fails;
        } networks[] = {{"online", true, false}, {"offline", false, false}, {"unregister failing", true, true}};
        // Crosses the three account cases with the three network states, giving nine rows with
        // names such as "last account, offline".
        for (const auto& c : cases) {
            for (const auto& n : networks) {
                QTest::addRow("%s, %s", c.name, n.name)
                    << c.signedOut << c.twoAccounts << n.online << n.fails << c.current << c.cleared;
            }
        }
    }
    void signOut()
    {
        QFETCH(QString, signedOut);
        QFETCH(bool, twoAccounts);
        QFETCH(bool, online);
        QFETCH(bool, unregisterFails);
        QFETCH(QString, current);
        QFETCH(bool, secretsCleared);

        ql::test::SessionHome home;
        // Has to be set before newRun(), which copies the wiring into the run; without it the
        // session would have no push service to unregister from.
        home.wiring = ql::app::serviceWiringOverrides(); // the session's push service
        auto run = home.newRun();
        auto session = run->start();
        // Stays empty with one account. It is used only when "acc-2" signs out, and that case has
        // two accounts.
        QLAccount second;
        if (twoAccounts)
            second = signIn(*run, *session, u"acc-2"_s, "8");
        // Signed in last, so "acc-1" is the current account in every row, whichever of the two
        // signs out.
        const QLAccount first = signIn(*run, *session, u"acc-1"_s, "7");
        ql::KeyValueStorage& storage = session->keyValueStorage();
        // Each key gets a value first; otherwise finding it gone after the sign-out would prove
        // nothing.
        for (const QString& key : kSignOutKeys + kKeptKeys)
            ql::test::run(storage.putString(key, u"x"_s));
        // Of these four, the push entries must go in every row and the box key must stay in every
        // row, while the messaging key goes only with the last account.
        for (const QString& entry :
             {u"deviceToken"_s, u"pushConfiguration"_s, u"BOX_ENCRYPT_KEY"_s, u"ql_secure_messaging_asymmetric_key"_s})
            ql::test::run(home.secureStore->write(entry, u"secret"_s));
        // Two log tags are stored, to show that sign-out clears the one holding managed
        // configuration, which can name the member, and leaves the other alone.
        home.preferences.setStringList(u"MDM"_s, {u"DEBUG:Loaded entries: orgCode:X,username:ann@example.org,"_s});
        home.preferences.setStringList(u"sos"_s, {u"DEBUG:kept"_s});
        // Changed only after the sign-ins, so those ran online in every row and the row's network
        // state affects the sign-out alone.
        run->connectivity->connected = online;
        if (unregisterFails)
            run->push->failDeletion(std::make_exception_ptr(ql::Exception("push service unreachable")));
        int notifications = 0;
        // Added after the sign-ins, which notify as well, so the count belongs to the sign-out.
        session->addListener([&] { ++notifications; });

        ql::test::run(session->signout(signedOut == u"acc-1"_s ? first : second));

        // These three must outlive any sign-out: the box keys and the database password open files
        // that remain on the disk. Both lists are compared in full, so an unexpected extra entry
        // fails the row too.
        QStringList expectedEntries = {u"BOX_ENCRYPT_KEY"_s, u"QLX_BOX_ENCRYPT_KEY"_s, u"ql_shared_db_password_key"_s};
        if (!secretsCleared)
            expectedEntries += {u"dummyKey"_s, u"ql_secure_messaging_asymmetric_key"_s};
        expectedEntries.sort();
        QCOMPARE(home.secureStore->entries().keys(), expectedEntries);
        // These settings go even when the account signed out was not the current one; they belong
        // to the device's session and not to a single account.
        for (const QString& key : kSignOutKeys)
            QVERIFY2(!storage.box()->containsKey(key), qPrintable(key));
        for (const QString& key : kKeptKeys)
            QCOMPARE(storage.getString(key), u"x"_s);
        QCOMPARE(session->currentAccount() ? *session->currentAccount()->id() : QString(), current);
        // Removing several keys and changing the account must reach listeners as one notification,
        // not one per step.
        QCOMPARE(notifications, 1);
        // Offline, the push service is not called at all. A call that fails still counts as one
        // deletion, and it costs a log line rather than the sign-out.
        QCOMPARE(run->push->deletions(), online ? 1 : 0);
        QCOMPARE(m_sink->count(u"Could not unregister from push notifications"_s), unregisterFails ? 1 : 0);
        QVERIFY(!session->accounts().contains(signedOut == u"acc-1"_s ? first : second));
        // The managed configuration's log copies leave with the member; other tags' copies stay.
        QVERIFY(!home.preferences.getStringList(u"MDM"_s));
        QVERIFY(home.preferences.getStringList(u"sos"_s));
    }

    // Each row fixes three things about a setter: its key in the general box, the exact stored
    // form and how often listeners hear of it. A changed key or form would make values stored by
    // an earlier run unreadable, so these texts are a storage format.
    void settersStoreAndNotify_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // the box value as JSON
        QTest::addColumn<int>("notifications");
        QTest::newRow("setEnv") << u"setEnv"_s << u"env"_s << u"\"Environment.dev3\""_s << 0;
        QTest::newRow("setDeviceRegion") << u"setDeviceRegion"_s << u"region"_s << u"\"QLRegion.eu\""_s << 0;
        QTest::newRow("setClientId") << u"setClientId"_s << u"CLIENT_ID"_s << u"\"client-1\""_s << 0;
        QTest::newRow("setTheme") << u"setTheme"_s << u"theme"_s << u"\"ThemeMode.dark\""_s << 0;
        QTest::newRow("setVerboseLoggingEnabled")
            << u"setVerboseLoggingEnabled"_s << u"verbose_logging_enabled"_s << u"true"_s << 0;
        QTest::newRow("setPreferRichTextVersion")
            << u"setPreferRichTextVersion"_s << u"preferRichTextVersion"_s << u"false"_s << 1;
        // Structured values are stored as JSON text inside a string and not as a map, hence the
        // doubled escaping in the expected value.
        QTest::newRow("setAdvancedSettings") << u"setAdvancedSettings"_s << u"advanced_settings"_s
                                             << u"\"{\\\"enabled\\\":true,\\\"fastPollingEnabled\\\":false}\""_s << 0;
        QTest::newRow("setSafetyPhoneNumber") << u"setSafetyPhoneNumber"_s << u"safety_phone_number"_s << u"\"555\""_s << 1;
        // Clearing the phone number stores an empty string, whereas clearing the emergency country
        // below leaves null; the two setters treat "none" differently.
        QTest::newRow("setSafetyPhoneNumber none")
            << u"setSafetyPhoneNumber none"_s << u"safety_phone_number"_s << u"\"\""_s << 1;
        QTest::newRow("setSafetyPhoneCountry")
            << u"setSafetyPhoneCountry"_s << u"safety_phone_country"_s
            << u"\"{\\\"name\\\":\\\"Name gb\\\",\\\"native\\\":\\\"Native gb\\\",\\\"code\\\":\\\"gb\\\",\\\"phone\\\":\\\"44\\\"}\""_s
            << 1;
        // Null is also what an absent key would yield, so this row does not tell a stored null
        // from a removed entry.
        QTest::newRow("setEmergencyCountry none")
            << u"setEmergencyCountry none"_s << u"safety_emergency_country"_s << u"null"_s << 1;
        QTest::newRow("setDuressCode") << u"setDuressCode"_s << u"duressCode"_s << u"\"9876\""_s << 1;
        // A marker is written instead of removing the key. It lets the getter tell a code the
        // member cleared from one never set, and so keeps a managed code hidden.
        QTest::newRow("clearDuressCode") << u"clearDuressCode"_s << u"duressCode"_s << u"\"CLEARED\""_s << 1;
        // "None" is stored as false and not as an absent value.
        QTest::newRow("setAutoCheckInEnabled none")
            << u"setAutoCheckInEnabled none"_s << u"safety_auto_checkin_enabled"_s << u"false"_s << 1;
        QTest::newRow("setSosMapRepositioningEnabled")
            << u"setSosMapRepositioningEnabled"_s << u"sosMapRepositioningEnabled"_s << u"true"_s << 1;
        QTest::newRow("setSafetyFeatureOnboardingComplete")
            << u"setSafetyFeatureOnboardingComplete"_s << u"completedSafetyOnboarding"_s << u"true"_s << 0;
        QTest::newRow("setActiveAccount") << u"setActiveAccount"_s << u"ACTIVE_ID"_s << u"\"acc-1\""_s << 1;
        // The expected value is built in two steps, as the setter stores it: the settings become
        // JSON text, and that text is dumped again as a JSON string, which adds the outer quotes
        // and the escapes.
        QTest::newRow("setOrgSettings") << u"setOrgSettings"_s << u"org_settings"_s
                                        << QString::fromStdString(
                                               Json(ql::json::dump(orgSettings(5).toJson()).toStdString()).dump())
                                        << 1;
        QTest::newRow("addSimpleOrgInfo") << u"addSimpleOrgInfo"_s << u"simple_org_info_map"_s
                                          << u"\"{\\\"7\\\":{\\\"id\\\":7,\\\"name\\\":\\\"North\\\"}}\""_s << 0;
    }
    void settersStoreAndNotify()
    {
        QFETCH(QString, setter);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(int, notifications);

        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();
        // Gives "setEmergencyCountry none" something to clear. It runs before the listener is
        // added, so its own notification is not counted.
        ql::test::run(session->setEmergencyCountry(country(u"fr"_s)));
        int heard = 0;
        session->addListener([&] { ++heard; });
        int advancedBuilds = 0;
        // Counts how often the advanced settings provider changes. Setting them does not notify
        // the session's listeners, so this provider is the way a change becomes visible.
        ql::Subscription advanced =
            run->container->listen(ql::session::getAdvancedSettingsProvider, [&](const auto&, const auto&) { ++advancedBuilds; });

        // Maps the row's name to the call. Nothing runs while the map is built; only the chosen
        // entry is invoked below, so a row sees the effect of one setter.
        const std::map<QString, std::function<QCoro::Task<void>()>> setters = {
            {u"setEnv"_s, [&] { return session->setEnv(u"Environment.dev3"_s); }},
            {u"setDeviceRegion"_s, [&] { return session->setDeviceRegion(QLRegion::eu); }},
            {u"setClientId"_s, [&] { return session->setClientId(u"client-1"_s); }},
            {u"setTheme"_s, [&] { return session->setTheme(ql::session::ThemeMode::Dark); }},
            {u"setVerboseLoggingEnabled"_s, [&] { return session->setVerboseLoggingEnabled(true); }},
            {u"setPreferRichTextVersion"_s, [&] { return session->setPreferRichTextVersion(false); }},
            {u"setAdvancedSettings"_s,
             [&] {
                 return session->setAdvancedSettings({true, false});
             }},
            {u"setSafetyPhoneNumber"_s, [&] { return session->setSafetyPhoneNumber(u"555"_s); }},
            {u"setSafetyPhoneNumber none"_s, [&] { return session->setSafetyPhoneNumber(std::nullopt); }},
            {u"setSafetyPhoneCountry"_s, [&] { return session->setSafetyPhoneCountry(country(u"gb"_s)); }},
            {u"setEmergencyCountry none"_s, [&] { return session->setEmergencyCountry(std::nullopt); }},
            {u"setDuressCode"_s, [&] { return session->setDuressCode(u"9876"_s); }},
            {u"clearDuressCode"_s, [&] { return session->clearDuressCode(); }},
            {u"setAutoCheckInEnabled none"_s, [&] { return session->setAutoCheckInEnabled(std::nullopt); }},
            {u"setSosMapRepositioningEnabled"_s, [&] { return session->setSosMapRepositioningEnabled(true); }},
            {u"setSafetyFeatureOnboardingComplete"_s, [&] { return session->setSafetyFeatureOnboardingComplete(); }},
            {u"setActiveAccount"_s, [&] { return session->setActiveAccount(accountOf(u"acc-1"_s)); }},
            {u"setOrgSettings"_s, [&] { return session->setOrgSettings(orgSettings(5)); }},
            {u"addSimpleOrgInfo"_s,
             [&] {
                 return session->addSimpleOrgInfo(u"7"_s, OrganizationInformation {7, u"North"_s});
             }},
        };
        // A misspelt row name fails here with a clear message instead of throwing from at().
        QVERIFY(setters.contains(setter));
        ql::test::run(setters.at(setter)());

        // Reads the box directly and not through the session's getters, which could answer from a
        // cached value and hide a setter that stored nothing.
        const ql::BoxValue value = session->keyValueStorage().box()->get(key);
        // The type counts as well as the value: a Boolean becomes true, the text "true" becomes
        // "\"true\"", and anything else, an absent key included, stays null.
        Json json = nullptr;
        if (const QString* text = value.as<QString>())
            json = text->toStdString();
        else if (const bool* flag = value.as<bool>())
            json = *flag;
        QCOMPARE(QString::fromStdString(json.dump()), stored);
        QCOMPARE(heard, notifications);
        // Only the setter of the advanced settings may refresh their provider, and it does so
        // once.
        QCOMPARE(advancedBuilds, setter == u"setAdvancedSettings"_s ? 1 : 0);
    }

    void gettersReadBack()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();
        QCOMPARE(session->getClientId(), QString());
        // Written past the session, so the earlier empty answer must not have been kept as the
        // client id.
        ql::test::run(session->keyValueStorage().putString(u"CLIENT_ID"_s, u"stored-late"_s));
        QCOMPARE(session->getClientId(), u"stored-late"_s); // an empty cache reads the storage again
        // Values of a session that has stored nothing: rich text is preferred, the other switches
        // are off and no theme is chosen.
        QVERIFY(session->getPreferRichTextVersion());
        QVERIFY(!session->getSosMapRepositioningEnabled());
        QCOMPARE(session->getAdvancedSettings(), (ql::session::AdvancedSettings {false, false}));
        QVERIFY(!session->getTheme());
        ql::test::run(session->setTheme(ql::session::ThemeMode::Dark));
        QCOMPARE(session->getTheme(), ql::session::ThemeMode::Dark);
        QCOMPARE(home.preferences.getString(u"ql_sm_theme"_s), u"ThemeMode.dark"_s);
        ql::test::run(session->keyValueStorage().putString(u"verbose_logging_enabled"_s, u"true"_s));
        QVERIFY(!session->getVerboseLoggingEnabled()); // text, not a Boolean

        ql::test::run(session->setDeviceRegion(QLRegion::eu));
        auto restarted = home.newRun();
        // The second run exists already but has not built its session. Destroying the first one
        // here closes its boxes before start() opens the same files.
        run.reset();
        QCOMPARE(restarted->start()->deviceRegion(), QLRegion::us); // stored, never read back
    }

    void orgSettingsHeldElseParsedFromStorage()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();
        ql::KeyValueStorage& storage = session->keyValueStorage();
        QVERIFY(!session->getOrgSettings());
        // Goes to the storage only, so the session still holds no settings of its own.
        ql::test::run(storage.putMap(u"org_settings"_s, orgSettings(5).toJson())); // stored before any sign-in
        QCOMPARE(session->getOrgSettings(), orgSettings(5));
        ql::test::run(storage.putMap(u"org_settings"_s, orgSettings(6).toJson()));
        QCOMPARE(session->getOrgSettings(), orgSettings(6)); // parsed anew while none is held
        ql::test::run(session->setOrgSettings(orgSettings(7)));
        ql::test::run(storage.putMap(u"org_settings"_s, orgSettings(8).toJson()));
        // Once set, the held settings win: the storage says 8 by now, yet 7 set through the
        // session is returned. Writing to the storage directly no longer has an effect.
        QCOMPARE(session->getOrgSettings(), orgSettings(7));
    }

    void advancedSettingsProviderReadsTheSession()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        run->start();
        // Held to the end of the test, so the provider has a listener throughout and the second
        // read shows that the change reached it.
        ql::Subscription keep = run->container->listen(ql::session::getAdvancedSettingsProvider, [](const auto&, const auto&) {});
        QCOMPARE(ql::test::run(run->container->future(ql::session::getAdvancedSettingsProvider)),
                 (ql::session::AdvancedSettings {false, false}));
        auto session = run->container->read(ql::session::sessionManagerChangeNotifierProvider);
        ql::test::run(session->setAdvancedSettings({true, true}));
        QCOMPARE(ql::test::run(run->container->future(ql::session::getAdvancedSettingsProvider)),
                 (ql::session::AdvancedSettings {true, true}));
    }

    void providersNeedTheSession_data()
    {
        QTest::addColumn<QString>("provider");
        for (const char* name : {"sessionManagerChangeNotifierProvider", "keyValueStorageProvider", "boxProvider",
                                 "languageProvider", "apiManagerProvider"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void providersNeedTheSession()
    {
        QFETCH(QString, provider);
        ql::test::SessionHome home;
        // Filled by the override when the session builds its chat; declared before the run,
        // because the run's container writes through a reference to it.
        std::shared_ptr<HeldChat> chat;
        auto run = home.newRun(Json::object(), {holdChat(chat)});
        ql::ProviderContainer& container = *run->container;
        const std::map<QString, std::function<void()>> reads = {
            {u"sessionManagerChangeNotifierProvider"_s,
             [&] { container.read(ql::session::sessionManagerChangeNotifierProvider); }},
            {u"keyValueStorageProvider"_s, [&] { container.read(ql::session::keyValueStorageProvider); }},
            {u"boxProvider"_s, [&] { container.read(ql::session::boxProvider); }},
            {u"languageProvider"_s, [&] { container.read(ql::session::languageProvider); }},
            {u"apiManagerProvider"_s, [&] { container.read(ql::apiManagerProvider); }},
        };
        // Catches a row whose provider has no read in the map above.
        QVERIFY(reads.contains(provider));
        // Begins the start without waiting for it, since it cannot finish while the gate is
        // closed.
        const auto started = ql::test::observe(container.future(ql::session::sessionManagerProvider));
        QVERIFY(chat); // the session's restore waits for secure messaging
        // In the middle of a start these providers must throw, not hand out a session whose
        // restore is unfinished. A reader has to await the session first.
        QVERIFY_THROWS_EXCEPTION(ql::StateError, reads.at(provider)());
        chat->gate.open();
        QVERIFY(ql::test::spinUntil([&] { return started->done; }));
        QVERIFY(!started->failure);
        // The same read succeeds once the start is done, so the earlier error was not kept by the
        // provider. An exception here would fail the test.
        reads.at(provider)();
    }

    void startFailureClosesTheBoxes_data()
    {
        QTest::addColumn<bool>("secureStoreFails"); // else the restore fails, after both boxes were opened
        // The text the failure must carry. In the secure messaging row it is also the text the
        // held chat is told to throw.
        QTest::addColumn<QString>("failure");
        QTest::newRow("secure store unwritable") << true << u"Cannot read from secure storage"_s;
        QTest::newRow("secure messaging fails") << false << u"chat engine unavailable"_s;
    }
    void startFailureClosesTheBoxes()
    {
        QFETCH(bool, secureStoreFails);
        QFETCH(QString, failure);
        ql::test::SessionHome home;
        std::shared_ptr<HeldChat> chat;
        std::vector<ql::Override> overrides {holdChat(chat)};
        // Set before the run is created, so the very first write of the start-up meets the
        // failure.
        if (secureStoreFails)
            home.secureStore->failOn(ql::MemorySecureStore::Operation::Write);
        auto run = home.newRun(Json::object(), std::move(overrides));
        const auto outcome = ql::test::observe(run->container->future(ql::session::sessionManagerProvider));
        // Null when the start ended before the chat was built; then there is no gate to open.
        // Otherwise the failure is set first, because initialisation reads it as soon as the gate
        // opens.
        if (chat) {
            chat->failure = failure;
            chat->gate.open();
        }
        QVERIFY(ql::test::spinUntil([&] { return outcome->done; }));
        QVERIFY2(outcome->failureText().contains(failure), qPrintable(outcome->failureText()));
        // The failure is rethrown to the caller and also logged, but by the session manager only
        // once, not again at each level it passes.
        const QStringList errors = m_sink->linesAt(ql::LogLevel::Error).filter(u"[SessionManager]"_s);
        QVERIFY2(errors.size() == 1, qPrintable(m_sink->all()));
        QVERIFY2(errors.first().startsWith(u"ERROR [SessionManager]  exception in configureSessionStorage "_s),
                 qPrintable(errors.first()));
        QVERIFY(errors.first().contains(failure));
        // A failed start must close what it opened. A box left open would stand in the way of a
        // later start over the same files.
        QVERIFY(!run->localStorage.boxStore().isBoxOpen(u"quillorane_box"_s));
        QVERIFY(!run->localStorage.boxStore().isBoxOpen(u"accounts_box"_s));

        // Nothing is left half open: the next run starts.
        home.secureStore->clearFailures();
        // The failed run goes before the new one starts, so the two never work on the same box
        // files at once.
        run.reset();
        QCOMPARE(home.newRun()->start()->getEnv(), u"Environment.prod"_s);
    }

    void legacyMoveOnlyWhenSignedOutAndNotYetMoved_data()
    {
        QTest::addColumn<bool>("alreadyMoved");
        QTest::addColumn<bool>("signedIn");        // the account store has a signed-in account
        // False leaves the record with a refresh token but no access token, which is not enough to
        // move it.
        QTest::addColumn<bool>("recordQualifies"); // the legacy record has an access token
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<bool>("restored"); // steps after the move ran: region, accounts, organisation names
        QTest::newRow("signed out, not moved yet") << false << false << true << QStringList {u"acc-1"_s} << true;
        // Having moved before is not the same as finding nothing to move: here the restore goes on
        // with no accounts, while in the last row it ends after the failed attempt.
        QTest::newRow("already moved") << true << false << true << QStringList {} << true;
        QTest::newRow("account store signed in") << false << true << true << QStringList {u"acc-9"_s} << true;
        QTest::newRow("nothing qualifies: the restore ends") << false << false << false << QStringList {} << false;
    }
    void legacyMoveOnlyWhenSignedOutAndNotYetMoved()
    {
        QFETCH(bool, alreadyMoved);
        QFETCH(bool, signedIn);
        QFETCH(bool, recordQualifies);
        QFETCH(QStringList, accounts);
        QFETCH(bool, restored);
        ql::test::SessionHome home;
        // An earlier run signs "acc-9" in. The block ends that run, closing its boxes before
        // writeLegacyBoxes() opens the same files.
        if (signedIn) {
            auto first = home.newRun();
            auto session = first->start();
            signIn(*first, *session, u"acc-9"_s, "9");
        }
        ql::AccountBoxModel record = legacyRecord(u"acc-1"_s, std::nullopt, u"refresh-1"_s, u"42"_s);
        if (recordQualifies)
            record.accessToken = u"access-1"_s;
        record.organizationName = u"North"_s;
        // The region is stored as "QLRegion.eu" in the general box and not in the record, so it
        // can show whether the steps after the move ran.
        home.writeLegacyBoxes({record}, {{u"ACTIVE_ID"_s, u"acc-1"_s}, {u"region"_s, u"QLRegion.eu"_s}});
        // Stands for a move made by an earlier start; the record is still in its box and must be
        // left there.
        if (alreadyMoved)
            home.preferences.setBool(u"ql_hasMigrated_auth"_s, true);

        auto run = home.newRun();
        auto session = run->start();
        QStringList stored;
        for (const QLAccount& account : run->cache()->getAllAccountAuthorizations())
            stored << account.id().value_or(QString());
        // The account store decides: "acc-1" appears only in the row where it was moved, and a
        // store already signed in keeps "acc-9" alone.
        QCOMPARE(stored, accounts);
        QCOMPARE(session->accounts().size(), restored ? accounts.size() : 0);
        QCOMPARE(session->isLoggedIn(), !accounts.isEmpty());
        // The stored region reaches the API configuration only when the restore goes on after the move.
        QCOMPARE(run->container->read(ql::rest::qLDovrennaApiConfigProvider).baseUrl,
                 (restored ? ql::test::kEuOrigin : ql::test::kProdUsOrigin) + u"/api/v2"_s);
        // The name of organisation 42 is taken from the legacy record even when that account is
        // not moved, as in the "already moved" and "acc-9" rows; it depends only on the restore
        // having gone on.
        QCOMPARE(session->getOrgInfoByOrgId(u"42"_s).has_value(), restored);
    }

    void orgInfoLookup_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        // Entry 7 has a fractional id, entry 8 has its id as text and no name, and entry 9 is
        // null, so one map covers a usable entry and two malformed ones.
        const QByteArray map = "{\"7\":{\"id\":7.9,\"name\":\"North\"},\"8\":{\"id\":\"8\"},\"9\":null}";
        QTest::newRow("stored") << map << u"7"_s << true;
        // Entries are found by their exact key text; "07" is not read as the number 7.
        QTest::newRow("another spelling of the id") << map << u"07"_s << false;
        QTest::newRow("id as text") << map << u"8"_s << false;
        QTest::newRow("null entry") << map << u"9"_s << false;
        QTest::newRow("never signed in") << map << u"10"_s << false;
        QTest::newRow("nothing stored") << QByteArray() << u"7"_s << false;
    }
    void orgInfoLookup()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, id);
        QFETCH(bool, found);
        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();
        if (!map.isEmpty())
            ql::test::run(session->keyValueStorage().putMap(u"simple_org_info_map"_s, ql::json::parse(map)));
        // Drops the lines of the start-up, so the error counted below can only come from the
        // lookup.
        m_sink->clear();
        const auto info = session->getOrgInfoByOrgId(id);
        QCOMPARE(info.has_value(), found);
        // The stored 7.9 is cut to 7, not rounded to 8.
        if (found)
            QCOMPARE(*info, (OrganizationInformation {7, u"North"_s}));
        const QStringList errors = m_sink->linesAt(ql::LogLevel::Error);
        // A lookup that finds nothing returns none and logs one error instead of throwing, whether
        // the entry is absent, null or malformed.
        QCOMPARE(errors.size(), found ? 0 : 1);
        if (!found) {
            // The line's text, then the failure after one blank.
            const QString line = u"ERROR [OrgIdMap]  Unable to retrieve organization info for "_s + id;
            QVERIFY2(errors.first() == line || errors.first().startsWith(line + u' '), qPrintable(errors.first()));
        }
    }

    void managedDuressCodeAppliesUntilCleared()
    {
        ql::test::SessionHome home;
        // The managed code comes from the run's configuration and is never written to the box by
        // this test.
        auto run = home.newRun(Json {{"duressCode", "1234"}});
        auto session = run->start();
        const QLAccount account = signIn(*run, *session, u"acc-1"_s, "7");
        QCOMPARE(session->getDuressCode(), u"1234"_s);
        ql::test::run(session->clearDuressCode());
        // Clearing hides the managed code as well: the stored marker reads as an empty code and
        // does not fall back to "1234".
        QCOMPARE(session->getDuressCode(), QString());
        ql::test::run(session->signout(account));
        // Sign-out removes "duressCode" with its marker, so the managed code applies again for
        // whoever signs in next.
        QCOMPARE(session->getDuressCode(), u"1234"_s);
    }

    void managedSafetySettings()
    {
        ql::test::SessionHome home;
        // "GB" must find the list's "gb" whatever its case, while "zz" matches no country in the
        // list.
        auto run = home.newRun(Json {
            {"safetyConnectionCountryCode", "GB"}, {"safetyConnectionCountry", "zz"}, {"safetyConnectionPhoneNumber", "+44 1"}});
        // The list has to be in place before the managed settings are applied, since the country
        // codes are looked up in it.
        run->countries->countries = {country(u"fr"_s), country(u"gb"_s)};
        auto session = run->start();
        ql::test::run(session->setMdmSafetySettings());
        QCOMPARE(session->getSafetyPhoneCountry(), country(u"gb"_s));
        // The unknown country logs an error and leaves this setting empty, without stopping the
        // valid country or the phone number from being applied.
        QVERIFY(!session->getEmergencyCountry());
        QCOMPARE(session->getSafetyPhoneNumber(), u"+44 1"_s);
        QCOMPARE(m_sink->count(u"DEBUG [mdm]  setting MDM safety country to GB"_s), 1);
        QCOMPARE(m_sink->count(u"ERROR [mdm]  error setting mdm safety country"_s), 1);

        ql::test::run(session->setSafetyPhoneCountry(country(u"fr"_s)));
        // A country the member chose comes before the managed one; storing none uncovers the
        // managed one again.
        QCOMPARE(session->getSafetyPhoneCountry(), country(u"fr"_s));
        ql::test::run(session->setSafetyPhoneCountry(std::nullopt));
        QCOMPARE(session->getSafetyPhoneCountry(), country(u"gb"_s)); // the managed one shows again
    }

    void changeNotifierFollowsTheSession()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();
        // The provider hands out the same session object, so changes made through either pointer
        // are seen through both.
        QCOMPARE(run->container->read(ql::session::sessionManagerChangeNotifierProvider), session);
        QCOMPARE(run->container->read(ql::session::boxProvider), session->keyValueStorage().box());
        int builds = 0;
        // Counts its own builds, which shows when a notification of the session makes a dependent
        // provider compute again.
        ql::Provider<bool> watcher {
            "watcher", [&](ql::Ref& ref) {
                ++builds;
                return ref.watch(ql::session::sessionManagerChangeNotifierProvider)->getDuressCode().isEmpty();
            }};
        QVERIFY(run->container->read(watcher));
        ql::test::run(session->setDuressCode(u"1"_s));
        // Setting the code notified the watcher, so this read builds it a second time and sees the
        // new code.
        QVERIFY(!run->container->read(watcher));
        ql::test::run(session->setSafetyFeatureOnboardingComplete()); // does not notify
        run->container->read(watcher);
        // One build for the first read and one after the duress code. The onboarding setter adds
        // none, as it does not notify.
        QCOMPARE(builds, 2);
    }

    void themeLanguageAndLogBundleFollowTheSession()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();

        ql::test::run(session->setTheme(ql::session::ThemeMode::Dark));
        QCOMPARE(session->keyValueStorage().getString(u"theme"_s), u"ThemeMode.dark"_s);
        QCOMPARE(home.preferences.getString(u"ql_sm_theme"_s), u"ThemeMode.dark"_s);

        {
            ql::Subscription keep = run->container->listen(ql::session::languageProvider, [](const auto&, const auto&) {});
            // No language is chosen at first, so the provider gives none and not a default locale.
            QVERIFY(!run->container->read(ql::session::languageProvider));
            run->container->notifier(ql::session::languageProvider)->switchLocale(ql::LocaleId {u"fr"_s, {}, u"CA"_s});
            QCOMPARE(run->container->read(ql::session::languageProvider), (ql::LocaleId {u"fr"_s, {}, u"CA"_s}));
        }
        // The default formatting locale is held outside the container, so ending the run would not
        // reset it; it is cleared by hand.
        ql::setDefaultFormattingLocale(std::nullopt);

        // The slash in the last name would split a path, so the archive's name has to drop it:
        // "Jo" and "O/Neil" become "Jo_ONeil".
        ql::rest::QLMyContactDto contact {u"acc-1"_s, u"c-1"_s, u"Jo"_s, u"O/Neil"_s, u"Active"_s, QString()};
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(u"acc-1"_s, "7", u"t"_s), QLRegion::us));
        ql::test::run(run->cache()->saveMe(contact));
        // The account is read back after both saves, so the session's copy includes the contact
        // whose name goes into the archive's name.
        ql::test::run(session->setActiveAccount(run->cache()->currentAccount()));
        ql::LogFileService logs(home.home.appDataPath());
        // Gives the log folder one day's file, so the bundle has something to pack.
        QFile day(home.home.appDataPath() + u"/log_2024-03-15.log"_s);
        QVERIFY(day.open(QIODevice::WriteOnly));
        day.write("line\n");
        day.close();
        QTemporaryDir destination;
        const QString archive = ql::session::zipSupportFiles(logs, *session, destination.path(), run->clock);
        QCOMPARE(QFileInfo(archive).fileName(), u"QuilloraneApp_logs_Jo_ONeil_2024-03-15.zip"_s);
        ql::test::run(session->signout(session->currentAccount().value()));
        // With nobody signed in the name part is left out along with its separator, and bundling
        // the logs still works.
        QCOMPARE(QFileInfo(ql::session::zipSupportFiles(logs, *session, destination.path(), run->clock)).fileName(),
                 u"QuilloraneApp_logs_2024-03-15.zip"_s);

        // Closes the first run's boxes before the next run opens them; the language found
        // afterwards can only come from what was stored.
        run.reset();
        auto next = home.newRun();
        next->start();
        ql::Subscription keep = next->container->listen(ql::session::languageProvider, [](const auto&, const auto&) {});
        QCOMPARE(next->container->read(ql::session::languageProvider), (ql::LocaleId {u"fr"_s, {}, u"CA"_s}));
    }
};

#include "tst_session_manager.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The class is named
// with its namespace because this line stands outside it.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSessionManager)
