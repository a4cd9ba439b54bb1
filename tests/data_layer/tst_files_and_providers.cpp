// The file API and repository and the service providers against the fake member API: raw bytes, the
// image upload's one part, pictures written to local files, the provider list, and the base address
// looked up at every call.

#include "../rest_api/pipeline_fixture.h"
#include "data/datasources/remote/api/file_api.h"
#include "data/datasources/remote/service_providers_remote_data_source.h"
#include "data/repositories/files_repository_impl.h"
#include "data/repositories/service_providers_repository_impl.h"
#include "data_test_util.h"
#include "kit/task_outcome.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::data;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;
using ql::test::sq;

// Sends real calls through the repositories to two fake member API servers, one for each region. A
// test registers its answers on a server, reads a repository from the fixture's container, runs
// the returned task to its end, then checks the result, the requests the server recorded and the
// files written. Calls go to the us server until a test sets another region. The request counts
// hold only because init() and cleanup() bracket every test and every data row.
class TestFilesAndProviders : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_apis.start()); }
    void cleanup() { m_apis.stop(); }

    void resourcesComeAsRawBytes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("attachment of zero bytes") << u"attachments"_s << QByteArray();
        // The length is given because the data starts with a zero byte: without it QByteArray
        // would stop there and the row would test an empty array.
        QTest::newRow("audio") << u"audios"_s << QByteArray("\x00\x01\xff", 3);
        // Bytes that happen to parse as JSON must still come back untouched, so the reading may
        // not depend on what the content looks like.
        QTest::newRow("image that looks like JSON") << u"images"_s << "{\"a\":1}"_ba;
    }

    void resourcesComeAsRawBytes()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        // The id r/1 holds a slash, which must travel as %2F to stay one path segment. Raw
        // matching looks at the path still encoded, so a request to .../r/1 would find no route.
        m_apis.us->on("GET", "/api/v2/resources/" + kind.toLatin1() + "/r%2F1",
                      Reply {200, bytes, {{"Content-Type", "application/octet-stream"}}}, FakeApiServer::PathMatch::Raw);
        const auto repository = files();
        QCoro::Task<QByteArray> task = kind == u"attachments"_s ? repository->getAttachmentBytes(u"r/1"_s)
                                       : kind == u"audios"_s    ? repository->getAudioBytes(u"r/1"_s)
                                                                : repository->getImageBytes(u"r/1"_s);
        const QByteArray received = run(std::move(task));
        QCOMPARE(received, bytes);
        QVERIFY(!received.isNull() || bytes.isEmpty());
        QCOMPARE(m_apis.us->requests().size(), 1);
    }

    void missingResourceFails()
    {
        m_apis.us->on("GET", "/api/v2/resources/images/gone", Reply {404});
        QVERIFY_THROWS_EXCEPTION(ql::rest::HttpFailure, run(files()->getImageBytes(u"gone"_s)));
    }

    void uploadSendsOneImagePart()
    {
        QTemporaryDir dir;
        // The extra folder gives the path a part that must not be sent: the upload below has to
        // name only my photo.jpg, without the folders before it.
        QVERIFY(QDir(dir.path()).mkpath(u"x"_s));
        const QString path = dir.path() + u"/x/my photo.jpg"_s;
        QVERIFY(ql::test::writeFile(path, "JPEG-BYTES"));
        m_apis.us->on("POST", "/api/v2/resources/images", Reply::json(200, sq("{'id':'i1','size':12.9}")));
        const ImageUploadModel uploaded = run(files()->uploadImage(path));
        // The server's size of 12.9 is cut to its integer part, 12.
        QCOMPARE(uploaded, (ImageUploadModel {u"i1"_s, 12}));

        const auto& request = m_apis.us->requests().last();
        const QByteArray contentType = request.header("Content-Type");
        QVERIFY(contentType.startsWith("multipart/form-data; boundary="));
        // The delimiter in the body is two dashes plus the boundary of the header. Quotes are
        // removed because the header may quote the value while the body never does. Cutting after
        // the first equals sign keeps any later one that belongs to the boundary.
        const QByteArray boundary = "--" + contentType.mid(contentType.indexOf('=') + 1).replace('"', "");
        QCOMPARE(request.body.count(boundary), 2); // one part, then the closing delimiter
        // The empty line right after Content-Disposition shows that the part carries no other
        // header. The line break after the bytes belongs to the next delimiter, not to the
        // picture.
        QVERIFY2(request.body.contains("\r\nContent-Disposition: form-data; name=\"image\"; filename=\"my photo.jpg\"\r\n\r\n"
                                       "JPEG-BYTES\r\n"),
                 request.body.constData());
    }

    void unreadableFileFailsBeforeAnyRequest()
    {
        // No route is registered, and the empty request list afterwards shows that the file is
        // opened before anything is sent.
        QVERIFY_THROWS_EXCEPTION(ql::Exception, run(files()->uploadImage(u"/nonexistent/photo.jpg"_s)));
        QVERIFY(m_apis.us->requests().isEmpty());
    }

    void downloadWritesAPrivateFileAndReplacesIt()
    {
        // The two answers are given out in order, one for each request, so the content of the file
        // tells which download wrote it.
        m_apis.us->on("GET", "/api/v2/resources/images/logo-1", {Reply {200, "first"}, Reply {200, "second, longer"}});
        const QString expected = m_apis.fixture->home.appDataPath() + u"/logo-1.png"_s;
        QCOMPARE(run(files()->downloadImageToFile(u"logo-1"_s)), expected);
        QCOMPARE(ql::test::readFile(expected), "first"_ba);
        // Qt reports the owner's rights twice, as Owner and as User, when the current user owns
        // the file. Mode 0600 therefore shows as these four flags.
        QCOMPARE(QFile::permissions(expected), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        const QFileDevice::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Only the bits of group and others are compared. The owner's own bits are left out, since
        // a folder also needs the execute bit to be entered.
        QCOMPARE(QFile::permissions(m_apis.fixture->home.appDataPath()) & others, QFileDevice::Permissions());

        // Passing false gives the same path as leaving the argument out. The file already exists
        // here, and it must be fetched again and replaced, not reused.
        QCOMPARE(run(files()->downloadImageToFile(u"logo-1"_s, false)), expected);
        QCOMPARE(ql::test::readFile(expected), "second, longer"_ba);
    }

    // A download cut short of its announced length fails: its bytes are never handed on, nor written over
    // the file an earlier download left.
    void cutDownloadIsNeverStored()
    {
        const QByteArray picture(4096, 'p');
        // The first answer is whole, so a good file exists before the second one breaks off after
        // 2048 of its 4096 bytes.
        m_apis.us->on("GET", "/api/v2/resources/images/logo-1",
                      {Reply {200, "first"}, ql::test::Action::cut(Reply {200, picture}, 2048)});
        m_apis.us->on("GET", "/api/v2/resources/attachments/a-1", ql::test::Action::cut(Reply {200, picture}, 2048));
        const QString path = run(files()->downloadImageToFile(u"logo-1"_s));

        // runToEnd keeps the failure in its result instead of throwing it, so the kind of failure
        // can be checked on the next line.
        const auto image = ql::test::runToEnd(files()->downloadImageToFile(u"logo-1"_s, false));
        QVERIFY(ql::test::failureAs<ql::rest::HttpFailure>(*image));
        // The old content proves that nothing is written to the final path before the whole answer
        // has arrived.
        QCOMPARE(ql::test::readFile(path), "first"_ba);

        const auto attachment = ql::test::runToEnd(files()->getAttachmentBytes(u"a-1"_s));
        QVERIFY(ql::test::failureAs<ql::rest::HttpFailure>(*attachment));
    }

    // Two readers of a missing file at once (two logo views): one request, one write, both get the path.
    // A later call downloads again.
    void concurrentDownloadsOfOneFileShareOneRequest()
    {
        // Two different answers are ready for logo-1. If the second reader sent its own request,
        // it would use up "second" and the count below would be 3 instead of 2.
        m_apis.us->on("GET", "/api/v2/resources/images/logo-1", {Reply {200, "first"}, Reply {200, "second"}});
        m_apis.us->on("GET", "/api/v2/resources/images/logo-2", Reply {200, "other"});
        const QString folder = m_apis.fixture->home.appDataPath();
        // All three downloads are started before spinUntil waits for them, so the second call for
        // logo-1 comes while the first is still under way. The download of logo-2 shows that
        // sharing goes by id and does not hold up other files.
        const auto first = ql::test::observe(files()->downloadImageToFile(u"logo-1"_s));
        const auto second = ql::test::observe(files()->downloadImageToFile(u"logo-1"_s));
        const auto other = ql::test::observe(files()->downloadImageToFile(u"logo-2"_s));
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done && other->done; }));
        QVERIFY(!first->failure && !second->failure && !other->failure);
        QCOMPARE(first->value, folder + u"/logo-1.png"_s);
        QCOMPARE(second->value, folder + u"/logo-1.png"_s);
        QCOMPARE(other->value, folder + u"/logo-2.png"_s);
        QCOMPARE(m_apis.us->requests().size(), 2);
        QCOMPARE(ql::test::readFile(folder + u"/logo-1.png"_s), "first"_ba);

        // Sharing ends with the download: the finished file is no reason to skip the request, so
        // the third request fetches "second".
        QCOMPARE(run(files()->downloadImageToFile(u"logo-1"_s)), folder + u"/logo-1.png"_s);
        QCOMPARE(ql::test::readFile(folder + u"/logo-1.png"_s), "second"_ba);
        QCOMPARE(m_apis.us->requests().size(), 3);
    }

    void temporaryDownloadGoesToTheTemporaryFolder()
    {
        QTemporaryDir temp;
        const QByteArray saved = qgetenv("TMPDIR");
        // On Unix Qt takes the temporary folder from TMPDIR, so pointing it at a folder of the
        // test's own makes the expected path known.
        qputenv("TMPDIR", temp.path().toUtf8());
        m_apis.us->on("GET", "/api/v2/resources/images/i%202", Reply {200, "png"}, FakeApiServer::PathMatch::Raw);
        const QString path = run(files()->downloadImageToFile(u"i 2"_s, true));
        // Must stay ahead of the checks: a failing QCOMPARE leaves the function at once, and later
        // tests would then run with TMPDIR naming a folder that QTemporaryDir has deleted.
        qputenv("TMPDIR", saved);
        // The blank is encoded as %20 only in the request; the local file name keeps it as it is.
        QCOMPARE(path, temp.path() + u"/i 2.png"_s);
        QCOMPARE(ql::test::readFile(path), "png"_ba);
    }

    // The id becomes a local file name here, so the rule is stricter than for plain reads:
    // getImageBytes accepts r/1 and encodes the slash, while a download must refuse it, because
    // "../x" plus ".png" would name a file outside the folder.
    void idThatIsNoPlainNameIsRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent folder") << u"../x"_s;
        QTest::newRow("dot dot") << u".."_s;
        QTest::newRow("folder") << u"a/b"_s;
        QTest::newRow("backslash") << u"a\\b"_s;
        QTest::newRow("line break") << u"a\nb"_s;
        QTest::newRow("empty") << QString();
    }

    void idThatIsNoPlainNameIsRefused()
    {
        QFETCH(QString, id);
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, run(files()->downloadImageToFile(id)));
        QVERIFY(m_apis.us->requests().isEmpty());
    }

    void providers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count"); // -1: fails
        QTest::newRow("empty list") << "[]"_ba << 0;
        // The second provider has no categoryGroups at all, which is a valid record.
        QTest::newRow("two providers") << sq("[{'id':'p1','categoryGroups':[{'id':'g','categories':[{'id':'c'}]}]},{'id':'p2'}]")
                                       << 2;
        // One wrong field deep inside p1 fails the whole list, though p2 is fine. Alerts are
        // handled differently: there the unreadable one is skipped.
        QTest::newRow("categories an object")
            << sq("[{'id':'p1','categoryGroups':[{'categories':{'id':'c'}}]},{'id':'p2'}]") << -1;
        QTest::newRow("an object") << "{}"_ba << -1;
        QTest::newRow("an element that is no object") << sq("[{'id':'p1'},null]") << -1;
        // An empty body is a failure and must not pass for a list without providers.
        QTest::newRow("no body") << QByteArray() << -1;
    }

    void providers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        m_apis.us->on("GET", "/api/v2/providers", Reply::json(200, answer));
        auto task = m_apis.fixture->container->read(serviceProvidersRepositoryProvider)->getServiceProviders();
        if (count < 0) {
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, run(std::move(task)));
            return;
        }
        const auto list = run(std::move(task));
        QCOMPARE(list.size(), count);
        QCOMPARE(m_apis.us->requests().last().rawTarget, "/api/v2/providers"_ba);
    }

    // Every data source follows the configuration; the repositories stay.
    void aNewRegionAppliesFromTheNextCall()
    {
        // Both servers get the same routes and differ only in the name they answer with, so each
        // result tells which server was asked.
        for (FakeApiServer* server : {m_apis.us.get(), m_apis.eu.get()}) {
            const QByteArray name = server == m_apis.us.get() ? "us" : "eu";
            server->on("GET", "/api/v2/resources/images/i1", Reply {200, name});
            server->on("GET", "/api/v2/providers", Reply::json(200, "[{\"id\":\"" + name + "\"}]"));
        }
        auto& container = *m_apis.fixture->container;
        // The us calls come first on purpose: objects built for the old region then already exist
        // when the region changes, and a stale address would show.
        QCOMPARE(run(files()->getImageBytes(u"i1"_s)), "us"_ba);
        QCOMPARE(run(container.read(serviceProvidersRepositoryProvider)->getServiceProviders()).first().id, u"us"_s);
        container.notifier(ql::rest::qLDovrennaApiConfigProvider)->setRegion(ql::rest::QLRegion::eu);
        QCOMPARE(run(files()->getImageBytes(u"i1"_s)), "eu"_ba);
        QCOMPARE(run(container.read(serviceProvidersRepositoryProvider)->getServiceProviders()).first().id, u"eu"_s);
        QCOMPARE(container.read(serviceProvidersRemoteDataSourceProvider)->baseUrl(), m_apis.eu->origin() + u"/api/v2"_s);
        QCOMPARE(container.read(fileApiProvider)->baseUrl(), m_apis.eu->origin() + u"/api/v2"_s);
        // One image and one provider list for each region: after the change no call reached the us
        // server.
        QCOMPARE(m_apis.us->requests().size(), 2);
        QCOMPARE(m_apis.eu->requests().size(), 2);
    }

private:
    // Reads the repository at each use instead of keeping it, because the container belongs to the
    // fixture that init() starts. Call it only between init() and cleanup().
    std::shared_ptr<FilesRepository> files() { return m_apis.fixture->container->read(fileRepositoryProvider); }

    // The one state the tests share: it holds both servers and the fixture with the container and
    // the home folder.
    ql::test::TwoRegionApis m_apis;
};

#include "tst_files_and_providers.moc"

} // namespace QL_FILE_SCOPE

// The tests need an event loop for network and coroutines but no windows, so a main without GUI is
// enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFilesAndProviders)
