// A token refresh the server accepted while the data folder's disk is full, for real: the test runs in a
// mount namespace of its own with a small tmpfs as its temporary folder (set up in main, before any thread;
// without the right to mount, the test is skipped).
//
// Checked: the member stays signed in on the new tokens (held in memory), the waiting request is sent again
// with them, the app is told which folder is full, and the tokens are written by the first reply once there
// is room again.

#include "kernel/private_files.h"
#include "kit/private_tmpfs.h"
#include "pipeline_fixture.h"
#include "ql_rest_api/api/ql_user_api.h"
#include "ql_rest_api/models/database/ql_account.h"

#include <QFileInfo>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::test::FakeApiServer;
using ql::test::PipelineFixture;
using ql::test::Reply;

namespace {

ql::test::PrivateTmpfs g_tmpfs;

const QByteArray kContact = "{\"accountId\":\"acc-1\",\"contactId\":\"c-1\",\"firstName\":\"Ada\",\"lastName\":\"L\","
                            "\"status\":\"Active\"}";

// The refreshed tokens: a record line longer than a page, so that no slack of the database file's last
// page can take it on a full disk.
const QString kRefreshedTag = u"2-"_s + QString(8192, u'x');

QString accessOf(const QString& tag)
{
    return ql::test::signIn(u"acc-1"_s, "7", tag).accessToken.value;
}

} // namespace

class TestRefreshFullDisk : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeApiServer> m_server;
    std::shared_ptr<ql::test::CaptureSink> m_sink;

private slots:
    void init()
    {
        if (g_tmpfs.path().isEmpty())
            QSKIP(qPrintable(u"No private tmpfs to fill ("_s + g_tmpfs.failure() + u')'));
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_sink = ql::test::captureLog();
    }

    void cleanup() { m_server.reset(); }

    void refreshedTokensThatCannotBeSavedKeepTheSession()
    {
        PipelineFixture fixture(*m_server);
        QVERIFY(fixture.home.path().startsWith(QString::fromLocal8Bit(g_tmpfs.path())));
        std::vector<std::exception_ptr> told;
        fixture.interceptor->setAuthorizationNotSavedHandler([&](std::exception_ptr failure) { told.push_back(failure); });
        m_server->on("POST", "/api/v2/authorizations/oauth2/token",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", u"1"_s)));
        auto api = fixture.container->read(qlUserApiProvider);
        ql::test::run(api->login(u"u"_s, u"pw-secret-1"_s, u"7"_s));
        const QString database = fixture.cache()->database()->path();
        // The database takes a record only once its line is written.
        const auto storedAccess = [&] {
            const QList<QLAccount> stored = fixture.cache()->getAllAccountAuthorizations();
            return stored.size() == 1 && stored.first().authorization ? stored.first().authorization->accessToken.value
                                                                      : QString();
        };

        m_server->on("GET", "/api/v2/contacts/me", {Reply {401}, Reply::json(200, kContact)});
        m_server->on("GET", "/api/v2/authorizations/token/refresh",
                     Reply::json(200, ql::test::signInJson(u"acc-1"_s, "7", kRefreshedTag)));
        auto filler = std::make_unique<ql::test::DiskFiller>(fixture.home.path());
        auto result = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return result->done; }));

        // Signed in on the new tokens, which only memory holds.
        QVERIFY2(!result->failure, qPrintable(result->failureText()));
        QCOMPARE(result->value->firstName, u"Ada"_s);
        const auto contacts = ql::test::requestsTo(*m_server, u"/api/v2/contacts/me"_s);
        QCOMPARE(contacts.size(), 2);
        QCOMPARE(contacts[1].header("Authorization"), "token " + accessOf(kRefreshedTag).toLatin1());
        QVERIFY(!fixture.interceptor->loggedOutNotifier().value());
        QCOMPARE(fixture.cache()->currentAccount().authorization->accessToken.value, accessOf(kRefreshedTag));
        QVERIFY(fixture.cache()->hasHeldAuthorization());
        QCOMPARE(storedAccess(), accessOf(u"1"_s));
        // Told once, with the full folder.
        QCOMPARE(told.size(), std::size_t(1));
        QCOMPARE(ql::storageFullFolderOf(told.front()), std::optional<QString>(QFileInfo(database).absolutePath()));
        QCOMPARE(m_sink->count(u"[ql_rest_api.QLInterceptor]  The refreshed authorization is kept in memory"_s), 1);
        QVERIFY(!m_sink->all().contains(accessOf(kRefreshedTag)));

        // Still full: a reply tries again and the tokens stay held.
        m_server->on("GET", "/api/v2/contacts/me", Reply::json(200, kContact));
        auto stillFull = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return stillFull->done; }));
        QVERIFY(!stillFull->failure);
        QVERIFY(fixture.cache()->hasHeldAuthorization());
        QCOMPARE(storedAccess(), accessOf(u"1"_s));

        // Room again: the next reply writes them.
        filler.reset();
        auto roomAgain = ql::test::observe(api->getMyContact());
        QVERIFY(ql::test::spinUntil([&] { return roomAgain->done; }));
        QVERIFY(!roomAgain->failure);
        QVERIFY(!fixture.cache()->hasHeldAuthorization());
        QCOMPARE(storedAccess(), accessOf(kRefreshedTag));
        QCOMPARE(m_sink->count(u"[ql_rest_api.QLInterceptor]  The refreshed authorization is saved"_s), 1);
        QCOMPARE(told.size(), std::size_t(1));
    }
};

#include "tst_refresh_full_disk.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    return ql::test::execOnPrivateTmpfs<QL_FILE_SCOPE::TestRefreshFullDisk>(QL_FILE_SCOPE::g_tmpfs, argc, argv);
}
