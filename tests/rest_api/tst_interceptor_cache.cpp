// The account store over a real encrypted database file in a temporary home, with an in-memory secure
// store and preferences; the file is checked with the independent Python decoder.

#include "account_fixtures.h"
#include "kernel/providers/provider_container.h"
#include "kit/scoped_hosts_file.h"
#include "kit/temp_home.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_logging/log.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "rest_test_support.h"

#include <QFile>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::run;
using ql::test::signIn;

namespace {

QStringList accountIds(const QList<QLAccount>& accounts)
{
    QStringList ids;
    for (const QLAccount& account : accounts)
        ids.append(account.id().value_or(u"<none>"_s));
    return ids;
}

// The account id is the first field, and the second is derived from it: "a-1" gives "c-a-1".
// Whether saveMe() stores the contact depends on that account id matching a record.
QLMyContactDto contact(const QString& accountId, const QString& firstName)
{
    return QLMyContactDto {accountId, u"c-"_s + accountId, firstName, u"Member"_s, u"Active"_s, QString()};
}

} // namespace

// Each test starts on a new home, new preferences and an empty secure store, all made in init().
// Tests get their cache from open(), which acts as an app start, so calling it twice in one test
// checks what survives a restart.
class TestInterceptorCache : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The container goes first because its providers hold a database whose file lies in the
        // old home.
        m_container.reset();
        m_home.reset(); // the old home restores the environment before the new one is made
        m_home = std::make_unique<ql::test::TempHome>();
        m_preferences = std::make_unique<ql::Preferences>();
        // Only a raw pointer is shared and m_preferences stays the owner, so the object has to
        // live until cleanup() withdraws the pointer.
        ql::Preferences::setShared(m_preferences.get());
        m_store = std::make_shared<ql::MemorySecureStore>();
        m_container.reset();
    }

    // Qt Test calls this after a failed test too. The container is released before the shared
    // preferences are withdrawn, and the preferences object itself lives on until the next init()
    // replaces it.
    void cleanup()
    {
        m_container.reset();
        ql::Preferences::setShared(nullptr);
    }

    void freshInstall()
    {
        auto cache = open();
        const QString file = dbPath();
        // One newline means that only the meta line has been written; no account or
        // current-account record exists yet.
        QCOMPARE(ql::test::readFile(file).count('\n'), 1);
        // Opening a new database also creates its password and leaves it in the secure store,
        // where the next open finds it.
        QVERIFY(m_store->entries().contains(QlDatabaseIoImp::passwordKey()));
        // With no stored preference the environment falls back to qa1.
        QCOMPARE(cache->environment(), QLEnvironment::qa1);
        QCOMPARE(cache->currentAccount(), QLAccount {});
        QVERIFY(!cache->currentIndividualAccountId());
        QVERIFY(cache->getAllAccountAuthorizations().isEmpty());
        QVERIFY(!cache->hasMigratedAuthData());
        QVERIFY(!cache->pushToken());
    }

    void environmentIsRestoredAndFeedsTheApiConfiguration()
    {
        ql::test::ScopedHostsFile hosts(u"http://127.0.0.1:1001"_s, u"http://127.0.0.1:1002"_s);
        // The preference holds the enum name with its type prefix. It must be set before open(),
        // since the cache reads it while it starts.
        m_preferences->setString(QLInterceptorCache::environmentKey(), u"QLEnvironment.stage"_s);
        auto cache = open();
        QCOMPARE(cache->environment(), QLEnvironment::stage);
        // The configuration notifier is read from the same container as the cache, so it follows
        // the environment that the cache has restored.
        QCOMPARE(m_container->notifier(qLDovrennaApiConfigProvider)->environment(), QLEnvironment::stage);

        run(cache->setEnvironment(QLEnvironment::prod));
        QCOMPARE(m_preferences->getString(QLInterceptorCache::environmentKey()), u"QLEnvironment.prod"_s);
    }

    void unknownEnvironmentFailsInit()
    {
        // The prefix is "Environment" and not "QLEnvironment". Such a value is not treated like a
        // missing one: there is no fallback to qa1, and open() throws.
        m_preferences->setString(QLInterceptorCache::environmentKey(), u"Environment.qa1"_s);
        QVERIFY_THROWS_EXCEPTION(ql::StateError, open());
    }

    void signInStoresOneRecordPerAccount()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-1"_s, "42", u"1"_s), QLRegion::eu));
        // The same account signs in again with a new token and another region. The record is
        // updated in place, so the list still has one id.
        run(cache->saveAuthorization(signIn(u"a-1"_s, "42", u"2"_s), QLRegion::us));
        QCOMPARE(accountIds(cache->getAllAccountAuthorizations()), QStringList {u"a-1"_s});
        // The claim 42 is a JSON number in the token, but the account keeps it as text.
        QCOMPARE(cache->currentAccount().organizationId, u"42"_s);
        QCOMPARE(cache->currentAccount().region, QLRegion::eu); // kept from the first sign-in
        QCOMPARE(cache->currentAccount().authorization, signIn(u"a-1"_s, "42", u"2"_s));

        // This claim is a JSON string, and its quotes are not part of the stored organization id.
        run(cache->saveAuthorization(signIn(u"a-2"_s, "\"org-x\"", u"1"_s), QLRegion::us));
        QCOMPARE(accountIds(cache->getAllAccountAuthorizations()), (QStringList {u"a-1"_s, u"a-2"_s}));
        // The latest sign-in becomes the current account, while a-1 stays in the list.
        QCOMPARE(cache->currentIndividualAccountId(), u"a-2"_s);
        QCOMPARE(cache->currentAccount().organizationId, u"org-x"_s);
    }

    void signInOfAStoredAccountKeepsItsOtherMembers()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-1"_s, "1", u"1"_s), QLRegion::eu));
        run(cache->saveMe(contact(u"a-1"_s, u"Ada"_s)));
        run(cache->setDeviceId(u"dev-1"_s));
        run(cache->saveAuthorization(signIn(u"a-2"_s, "2", u"1"_s), QLRegion::us));

        // The new token carries organization 99 and the call passes region us, yet the record
        // keeps 1 and eu. Only the authorization is replaced, and a-1 becomes current again in
        // place of a-2.
        run(cache->saveAuthorization(signIn(u"a-1"_s, "99", u"2"_s), QLRegion::us));
        const QLAccount& current = cache->currentAccount();
        QCOMPARE(current.organizationId, u"1"_s);
        QCOMPARE(current.region, QLRegion::eu);
        QCOMPARE(current.me->firstName, u"Ada"_s);
        QCOMPARE(current.deviceId, u"dev-1"_s);
        QCOMPARE(current.authorization, signIn(u"a-1"_s, "99", u"2"_s));

        // The next start restores the same current account.
        auto reopened = open();
        // open() has replaced the container, but the local cache pointer still owns the first
        // cache, so the reference named current remains valid here.
        QCOMPARE(reopened->currentAccount(), current);
        QCOMPARE(reopened->currentIndividualAccountId(), u"a-1"_s);
    }

    void signOutOfTheCurrentOfTwoAccounts()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-2"_s, "2", u"1"_s), QLRegion::us));
        // a-1 signs in last and is therefore the current account when it is deleted below.
        run(cache->saveAuthorization(signIn(u"a-1"_s, "1", u"1"_s), QLRegion::us));
        run(cache->deleteAccount(QLLogoutDto {u"a-1"_s}));
        QCOMPARE(accountIds(cache->getAllAccountAuthorizations()), QStringList {u"a-2"_s});
        // When the current account is deleted and another is stored, that other one takes its
        // place.
        QCOMPARE(cache->currentIndividualAccountId(), u"a-2"_s);

        run(cache->deleteAuthorization(u"a-1"_s)); // the record is gone: nothing happens
        // Both the copy in memory and the stored record of a-2 are checked, because a delete by a
        // stale id must touch neither.
        QVERIFY(cache->currentAccount().authorization);
        QVERIFY(cache->getAllAccountAuthorizations()[0].authorization);
    }

    void signOutOfTheOnlyAccount()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-1"_s, "1", u"1"_s), QLRegion::us));
        run(cache->deleteAccount(QLLogoutDto {u"a-1"_s}));
        QCOMPARE(cache->currentAccount(), QLAccount {});
        QVERIFY(!cache->currentIndividualAccountId());
        // The current-account record is removed from the main store rather than written as an
        // empty value.
        QVERIFY(!cache->database()->contains(QlDocumentDatabase::mainStore(), QLInterceptorCache::currentAccountKey()));
        QVERIFY(cache->getAllAccountAuthorizations().isEmpty());
    }

    void failedSignOutStripsOnlyTheAuthorization()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-1"_s, "1", u"1"_s), QLRegion::eu));
        run(cache->setDeviceId(u"dev-1"_s));
        // Without an argument the call applies to the current account. The record stays with its
        // device id and region, and only its authorization is cleared.
        run(cache->deleteAuthorization());
        const QList<QLAccount> stored = cache->getAllAccountAuthorizations();
        QCOMPARE(stored.size(), 1);
        QVERIFY(!stored[0].authorization);
        QCOMPARE(stored[0].deviceId, u"dev-1"_s);
        QCOMPARE(stored[0].region, QLRegion::eu);
        QVERIFY(!cache->currentAccount().authorization);
        // The current id is held apart from the account's authorization, so it still names a-1
        // after the authorization is gone.
        QCOMPARE(cache->currentIndividualAccountId(), u"a-1"_s);

        // An absent id matches the stored account without authorization.
        run(cache->setCurrentAccount(std::nullopt));
        QCOMPARE(cache->currentAccount().deviceId, u"dev-1"_s);
        // An id that matches no record leaves an empty current account; the previous one is not
        // kept.
        run(cache->setCurrentAccount(u"nobody"_s));
        QCOMPARE(cache->currentAccount(), QLAccount {});
    }

    void contactOfAnUnknownAccountStaysInMemory()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-1"_s, "1", u"1"_s), QLRegion::us));
        // The contact names "other" while a-1 is current. It shows on the current account in
        // memory, but no record has that id, so a-1 is not changed on disk and no second record
        // appears.
        run(cache->saveMe(contact(u"other"_s, u"Bo"_s)));
        QCOMPARE(cache->currentAccount().me->firstName, u"Bo"_s);
        QVERIFY(!cache->getAllAccountAuthorizations()[0].me);
        QCOMPARE(cache->getAllAccountAuthorizations().size(), 1);
    }

    void tokenThatIsNoJwtWritesNothing()
    {
        auto cache = open();
        QLAuthorizationDto authorization = signIn(u"a-1"_s, "1", u"1"_s);
        // The rest of the authorization stays valid, so the access token alone causes the failure.
        authorization.accessToken.value = u"opaque"_s;
        try {
            run(cache->saveAuthorization(authorization, QLRegion::us));
            QFAIL("stored");
        } catch (const ql::FormatException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), u"Invalid token"_s);
        }
        // The token is decoded before anything is stored, so a failed sign-in leaves no partial
        // record.
        QVERIFY(cache->getAllAccountAuthorizations().isEmpty());
        // A token without the organization claim yields the text "null", not an empty string,
        // whereas a numeric claim such as 7 yields "7".
        QCOMPARE(QLInterceptorCache::organizationIdClaim(ql::test::jwt("{\"sub\":1}")), u"null"_s);
        QCOMPARE(QLInterceptorCache::organizationIdClaim(ql::test::jwt("{\"orgId\":7}")), u"7"_s);
    }

    void tokensNeverReachALogLine()
    {
        auto cache = open();
        const QLAuthorizationDto authorization = signIn(u"a-1"_s, "1", u"secret-tag"_s);
        run(cache->saveAuthorization(authorization, QLRegion::us));
        const QString line =
            u"Authorization: token "_s + authorization.accessToken.value + u" / "_s + authorization.refreshToken.value;
        QVERIFY(!ql::Log::redact(line).contains(authorization.accessToken.value));
        QVERIFY(!ql::Log::redact(line).contains(authorization.refreshToken.value));
        // The password is passed with no label in front of it, so redaction cannot depend on
        // surrounding words such as "token".
        const QString password = m_store->entries().value(QlDatabaseIoImp::passwordKey());
        QVERIFY(!ql::Log::redact(password).contains(password));
    }

    void migrationWritesEverythingOnce()
    {
        auto cache = open();
        QLAccount first {signIn(u"m-1"_s, "1", u"1"_s), u"1"_s, QLRegion::eu, std::nullopt, u"dev"_s};
        // An account without an id has no key to be stored under. Migration skips it and still
        // writes the others.
        QLAccount noId {};
        run(cache->saveMigratedAccounts({first, noId}, u"gone"_s, u"push-1"_s, QLEnvironment::prod));
        QCOMPARE(accountIds(cache->getAllAccountAuthorizations()), QStringList {u"m-1"_s});
        // The given current id is kept although no migrated account has it, and the current
        // account is then empty.
        QCOMPARE(cache->currentIndividualAccountId(), u"gone"_s);
        QCOMPARE(cache->currentAccount(), QLAccount {});
        QCOMPARE(cache->pushToken(), u"push-1"_s);
        QCOMPARE(cache->environment(), QLEnvironment::prod);
        QVERIFY(cache->hasMigratedAuthData());

        // A second call overwrites the first: m-1 now resolves to a stored account, and the absent
        // push token clears "push-1".
        run(cache->saveMigratedAccounts({first}, u"m-1"_s, std::nullopt, QLEnvironment::qa1));
        QCOMPARE(cache->currentAccount(), first);
        QVERIFY(!cache->pushToken());
    }

    void fileDecodesWithTheIndependentDecoder()
    {
        auto cache = open();
        run(cache->saveAuthorization(signIn(u"a-1"_s, "42", u"1"_s), QLRegion::us));
        const QString password = m_store->entries().value(QlDatabaseIoImp::passwordKey());
        QString errors;
        const QList<QByteArray> lines =
            ql::test::runDatabaseDecoder({u"decode"_s, u"--password"_s, password, dbPath()}, &errors).split('\n');
        // The size is checked before any indexing. If decoding fails, the test stops here with the
        // decoder's error text instead of reading past the end.
        QVERIFY2(lines.size() == 5, qPrintable(errors));
        const QString access = signIn(u"a-1"_s, "42", u"1"_s).accessToken.value;
        // The comparison is byte for byte, so member order, the date format and the explicit nulls
        // for "me" and "deviceId" are all fixed by it. The account id serves as the record key.
        QCOMPARE(
            lines[2],
            "RECORD {\"key\":\"a-1\",\"store\":\"ql_accounts\",\"value\":{\"authorization\":{\"clientId\":\"client-a-1\","
            "\"accessToken\":{\"grantDate\":\"2024-01-01T00:00:00.000Z\",\"expireDate\":\"2030-05-06T07:08:09.010Z\","
            "\"value\":\""
                + access.toLatin1()
                + "\"},\"refreshToken\":{\"grantDate\":\"2024-01-01T00:00:00.000Z\","
                  "\"expireDate\":\"2031-01-01T00:00:00.000Z\",\"value\":\"refresh-a-1-1\"},\"individualAccountId\":\"a-1\"},"
                  "\"organizationId\":\"42\",\"region\":\"US\",\"me\":null,\"deviceId\":null}}");
        // The current-account record has no "store" member because it lies in the main store, and
        // its value is the bare id.
        QCOMPARE(lines[3], "RECORD {\"key\":\"ql_current_account_key\",\"value\":\"a-1\"}"_ba);
    }

    void unreadableAccountDatabaseStartsEmptyAndIsKept()
    {
        // Nothing has opened the database yet, so its directory has to be made before the file can
        // be planted.
        QVERIFY(QDir().mkpath(QFileInfo(dbPath()).absolutePath()));
        QVERIFY(ql::test::writeFile(dbPath(), "{\"version\":1,\"codec\":\"AAAAAAAAAAA=AAAA\"}\n"));
        auto cache = open();
        QVERIFY(cache->getAllAccountAuthorizations().isEmpty());
        // The new database takes the original name, and the old bytes are kept unchanged beside
        // it.
        QCOMPARE(ql::test::readFile(dbPath() + u".unreadable"_s), "{\"version\":1,\"codec\":\"AAAAAAAAAAA=AAAA\"}\n"_ba);
        QVERIFY(cache->takeSavedSignInLost());
        QVERIFY(!cache->takeSavedSignInLost()); // told once
    }

    // A signed-in store (meta line; the account; the current-account record; the account again with its
    // device id) damaged in several ways. Whatever may have lost the sign-in is told; a file that could
    // not be opened at all is kept aside.
    void damagedAccountDatabase_data()
    {
        QTest::addColumn<int>("keep");       // bytes of the file kept: -1 none (random bytes instead)
        QTest::addColumn<int>("lineCut");    // or: the file up to the middle of this line (0: unused)
        QTest::addColumn<bool>("lost");      // the member is told
        QTest::addColumn<bool>("signedIn");  // a-1 is still the signed-in current account
        QTest::addColumn<bool>("keptAside"); // the damaged file is kept as ".unreadable"
        QTest::newRow("emptied") << 0 << 0 << true << false << true;
        QTest::newRow("random bytes") << -1 << 0 << true << false << true;
        QTest::newRow("cut within the meta line") << 0 << 1 << true << false << true;
        QTest::newRow("cut within the current-account record") << 0 << 3 << true << false << false;
        QTest::newRow("cut within the last update") << 0 << 4 << false << true << false;
    }

    void damagedAccountDatabase()
    {
        QFETCH(int, keep);
        QFETCH(int, lineCut);
        QFETCH(bool, lost);
        QFETCH(bool, signedIn);
        QFETCH(bool, keptAside);
        {
            auto cache = open();
            run(cache->saveAuthorization(signIn(u"a-1"_s, "42", u"1"_s), QLRegion::us));
            run(cache->setDeviceId(u"device-1"_s));
            QVERIFY(!cache->takeSavedSignInLost());
        }
        // The local cache went out of scope above, and this drops the container's reference too,
        // so the old database is released before its file is rewritten.
        m_container.reset();
        const QByteArray whole = ql::test::readFile(dbPath());
        // The lineCut values count on exactly these four lines; a change in what sign-in or
        // setDeviceId() writes would shift their meaning.
        QCOMPARE(whole.count('\n'), 4);
        QByteArray damaged;
        if (keep < 0) {
            // The formula gives the same bytes on each run, beginning 7, 158, 53, so a failure can
            // be repeated.
            for (int i = 0; i < 600; ++i)
                damaged += char((i * 151 + 7) % 256);
        } else if (lineCut > 0) {
            // Finds the first byte of the chosen line. With lines of 10, 20 and 8 bytes and
            // lineCut 3, start moves from 0 to 11 to 32, end is 40, and the first 36 bytes are
            // kept, with no closing newline.
            qsizetype start = 0;
            for (int line = 1; line < lineCut; ++line)
                start = whole.indexOf('\n', start) + 1;
            const qsizetype end = whole.indexOf('\n', start);
            damaged = whole.left(start + (end - start) / 2);
        } else {
            damaged = whole.left(keep);
        }
        QVERIFY(ql::test::writeFile(dbPath(), damaged));

        // Capture begins before open(), because the messages counted below are logged from then
        // on.
        auto sink = ql::test::captureLog();
        auto cache = open();
        QCOMPARE(cache->takeSavedSignInLost(), lost);
        QCOMPARE(bool(cache->currentAccount().authorization), signedIn);
        QCOMPARE(QFile::exists(dbPath() + u".unreadable"_s), keptAside);
        if (keptAside) {
            QCOMPARE(ql::test::readFile(dbPath() + u".unreadable"_s), damaged);
            QCOMPARE(sink->count(u"[QlDatabaseIoImp]  Failed to open database. Will recreate it."_s), 1);
        }
        QCOMPARE(sink->count(u"The saved sign-in could not be read"_s), lost ? 1 : 0);
    }

private:
    // Builds a fresh container and cache, as an app start would, and waits for init() to finish.
    // The secure store and preferences are reused, so a second call in a test finds the same
    // password and file. Errors from init() reach the caller.
    std::shared_ptr<QLInterceptorCache> open()
    {
        // Only the database provider is overridden, so that the password goes to the in-memory
        // store; other providers are the real ones.
        m_container = std::make_unique<ql::ProviderContainer>(
            std::vector<ql::Override> {databaseProvider.overrideWithValue(std::make_shared<QlDatabaseIoImp>(m_store))});
        auto cache = m_container->read(qlInterceptorCacheProvider);
        run(cache->init());
        return cache;
    }

    QString dbPath() const { return m_home->appDataPath() + u'/' + QLInterceptorCache::databaseFileName(); }

    // Members are destroyed in reverse order, so the container goes first and the temporary home
    // last.
    std::unique_ptr<ql::test::TempHome> m_home;
    std::unique_ptr<ql::Preferences> m_preferences;
    std::shared_ptr<ql::MemorySecureStore> m_store;
    std::unique_ptr<ql::ProviderContainer> m_container;
};

#include "tst_interceptor_cache.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestInterceptorCache)
