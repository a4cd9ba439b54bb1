// The organisation logo file: downloaded once into the application-support folder, kept across starts,
// and never asked for with an id that is not a plain file name.

#include "home_fixture.h"
#include "kit/file_bytes.h"
#include "kit/patience.h"
#include "ui/mobile/home/home_logo.h"
#include "ui/mobile/home/home_state.h"

#include <QFile>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::home;
using ql::test::HomeFixture;
using ql::test::Reply;

namespace {

// The bytes the server sends as a logo. The tests compare them with the stored file and never draw
// them.
const QByteArray kPng =
    QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

// The id is passed on untouched, so a test can tell a missing id from an empty one.
rest::QLOrganizationSettingsDto withLogo(std::optional<QString> id)
{
    rest::QLOrganizationSettingsDto settings;
    settings.organizationId = 1;
    settings.organizationName = u"Demo"_s;
    settings.appCustomBrandedFileId = std::move(id);
    return settings;
}

} // namespace

// The file is reached through organizationLogoFileProvider, which takes the id from the session's
// settings. Each test therefore stores settings first and then waits for the provider's future.
class TestHomeLogo : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A new fixture for each test function, so no logo file or recorded request is left from
        // the one before.
        m_fx = std::make_unique<HomeFixture>();
        QVERIFY(m_fx->server.port() != 0);
        m_fx->server.on("GET", "/api/v2/resources/images/logo-1", Reply(200, kPng, {{"Content-Type", "image/png"}}));
    }

    void cleanup() { m_fx.reset(); }

    void downloadedOnceAndKeptAcrossStarts()
    {
        test::run(m_fx->session()->setOrgSettings(withLogo(u"logo-1"_s)));
        const std::optional<QString> file = test::run(m_fx->container().future(organizationLogoFileProvider));
        const QString expected = m_fx->sm->home->appDataPath() + u"/logo-1.png"_s;
        QCOMPARE(file, std::optional(expected));
        QCOMPARE(m_fx->requestsTo("GET", u"/api/v2/resources/images/logo-1"_s).size(), 1);
        QCOMPARE(test::readFile(expected), kPng);
        // The mask keeps just the two read bits, so the comparison holds when neither the group
        // nor others may read the file.
        QCOMPARE(QFile::permissions(expected) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // Asked again, and at the next start: the file is there, nothing is requested.
        QCOMPARE(test::run(m_fx->container().future(organizationLogoFileProvider)), std::optional(expected));
        // The restart drops the provider's value in memory, so the answer can come only from the
        // stored settings and the file on disk. Clearing the server's record makes the check below
        // count from here.
        m_fx->restart();
        m_fx->server.clear();
        QCOMPARE(test::run(m_fx->container().future(organizationLogoFileProvider)), std::optional(expected));
        QVERIFY(m_fx->server.requests().isEmpty());
    }

    // The logo rebuilt while its file is being fetched (two views, or the settings written again): the
    // rebuild joins the download under way.
    void aRebuildDuringTheDownloadJoinsIt()
    {
        test::run(m_fx->session()->setOrgSettings(withLogo(u"logo-1"_s)));
        // observe() does not wait for the result, so the invalidation falls between the start of
        // the first fetch and its end. Waiting here would let the download finish and leave
        // nothing to join.
        const auto first = test::observe(m_fx->container().future(organizationLogoFileProvider));
        m_fx->container().invalidate(organizationLogoFileProvider);
        const auto second = test::observe(m_fx->container().future(organizationLogoFileProvider));
        QVERIFY(test::spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!second->failure);
        // Two layers of optional: the outer one says that the future gave a value, the inner one
        // that there is a logo.
        QCOMPARE(second->value, std::optional(std::optional(m_fx->sm->home->appDataPath() + u"/logo-1.png"_s)));
        QCOMPARE(m_fx->requestsTo("GET", u"/api/v2/resources/images/logo-1"_s).size(), 1);
    }

    // An absent or empty id is an ordinary organisation without a logo and stays silent. The other
    // ids could lead outside the folder or are no plain name, and each leaves one line in the log.
    void noFile_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<bool>("warned");
        QTest::newRow("no id") << std::optional<QString>() << false;
        QTest::newRow("empty id") << std::optional(QString()) << false;
        QTest::newRow("parent folder") << std::optional(u"../x"_s) << true;
        QTest::newRow("sub-folder") << std::optional(u"a/b"_s) << true;
        QTest::newRow("backslash") << std::optional(u"a\\b"_s) << true;
        QTest::newRow("two dots") << std::optional(u".."_s) << true;
        QTest::newRow("line break") << std::optional(u"logo\n1"_s) << true;
    }

    void noFile()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(bool, warned);
        test::run(m_fx->session()->setOrgSettings(withLogo(id)));
        QCOMPARE(test::run(m_fx->container().future(organizationLogoFileProvider)), std::optional<QString>());
        // The id is turned down before the network: a refused one must not even reach the server
        // as part of a path.
        QVERIFY(m_fx->server.requests().isEmpty());
        QCOMPARE(m_fx->sm->log->lines().filter(u"not a plain file name"_s).size(), warned ? 1 : 0);
    }

    void noSettings()
    {
        // No settings were stored in this test; the provider ends with none instead of waiting for
        // them.
        QCOMPARE(test::run(m_fx->container().future(organizationLogoFileProvider)), std::optional<QString>());
        QVERIFY(m_fx->server.requests().isEmpty());
    }

    void aFailedDownloadLeavesNoFile()
    {
        // Replaces the answer set in init(). A failed download differs from a missing logo: the
        // future ends with a failure, not with none, and no partial file may stay, or the next
        // start would take it for the logo.
        m_fx->server.on("GET", "/api/v2/resources/images/logo-1", Reply::json(500, "{}"));
        test::run(m_fx->session()->setOrgSettings(withLogo(u"logo-1"_s)));
        const auto outcome = test::runToEnd(m_fx->container().future(organizationLogoFileProvider));
        QVERIFY(outcome->failure);
        QVERIFY(!QFile::exists(m_fx->sm->home->appDataPath() + u"/logo-1.png"_s));
    }

    void followsTheSessionsSettings()
    {
        // This answer carries no content type, yet the file still ends in .png, so the suffix does
        // not depend on that header.
        m_fx->server.on("GET", "/api/v2/resources/images/logo-2", Reply(200, kPng));
        // The watch keeps the provider in use, so that it is rebuilt when the settings change. The
        // rebuild and its download take time, hence the waiting comparisons below.
        m_fx->watch(organizationLogoFileProvider);
        test::run(m_fx->session()->setOrgSettings(withLogo(u"logo-1"_s)));
        QL_TRY_COMPARE(shownFile(), m_fx->sm->home->appDataPath() + u"/logo-1.png"_s);
        test::run(m_fx->session()->setOrgSettings(withLogo(u"logo-2"_s)));
        QL_TRY_COMPARE(shownFile(), m_fx->sm->home->appDataPath() + u"/logo-2.png"_s);
        // One request for each logo; the change of settings does not fetch the first one again.
        QCOMPARE(m_fx->server.requests().size(), 2);
    }

private:
    /// The file the logo shows now; empty while loading or without one.
    QString shownFile()
    {
        // read() does not wait. The outer value is missing while loading or after a failure, the
        // inner one when there is no logo; both must be there before the double dereference.
        const auto value = m_fx->container().read(organizationLogoFileProvider);
        return value.valueOrNull() && *value.valueOrNull() ? **value.valueOrNull() : QString();
    }

    std::unique_ptr<HomeFixture> m_fx;
};

#include "tst_home_logo.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHomeLogo)
