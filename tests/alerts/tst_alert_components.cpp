// The alert detail components' helpers: linked text, the private downloads folder and the narrow
// opener, the map search address, and member images fetched with the member's credentials from the
// fake member API.

#include "../rest_api/pipeline_fixture.h"
#include "alert_test_support.h"
#include "data/repositories/files_repository_impl.h"
#include "kit/file_bytes.h"
#include "kit/patience.h"
#include "kit/scoped_hosts_file.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "ui/mobile/alert/components/linkify.h"
#include "ui/mobile/alert/components/map_search.h"
#include "ui/mobile/alert/components/member_image_provider.h"
#include "ui/mobile/alert/components/private_downloads.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::alerts;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::kPrivateFile;
using ql::test::kPrivateFolder;
using ql::test::RecordingLauncher;
using ql::test::run;

namespace {

// Encodes a real PNG at run time, so a test can pick the dimensions and later check them on the
// decoded image.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // QImage's constructor leaves the pixels uninitialised; without the fill the encoded bytes
    // could differ from run to run.
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is already open for writing. The buffer writes into bytes
    // through a pointer, so bytes is declared first and outlives it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestAlertComponents : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test and each data row. The downloads folder is state shared by
    // the whole process, so without the reset one row would see the files of the row before.
    void init() { PrivateDownloads::resetForTest(); }

    void linkify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain text is escaped") << u"a < b & \"c\""_s << u"a &lt; b &amp; &quot;c&quot;"_s;
        QTest::newRow("line breaks kept") << u"one\ntwo"_s << u"one<br>two"_s;
        QTest::newRow("address shown without its scheme")
            << u"See https://example.org/a?b=1&c=2 now"_s
            << u"See <a href=\"https://example.org/a?b=1&amp;c=2\">example.org/a?b=1&amp;c=2</a> now"_s;
        QTest::newRow("full stop stays outside")
            << u"Go to http://x.example.org."_s << u"Go to <a href=\"http://x.example.org\">x.example.org</a>."_s;
        QTest::newRow("www without scheme") << u"www.example.org/p"_s
                                            << u"<a href=\"https://www.example.org/p\">www.example.org/p</a>"_s;
        QTest::newRow("e-mail address") << u"Mail ops@example.org."_s
                                        << u"Mail <a href=\"mailto:ops@example.org\">ops@example.org</a>."_s;
        // The < ends the address, so the link stops after "e.org/" and the rest goes through the
        // escaping of plain text.
        QTest::newRow("markup in an address is escaped")
            << u"https://e.org/<b>x"_s << u"<a href=\"https://e.org/\">e.org/</a>&lt;b&gt;x"_s;
        // Were the quote kept in the address, it would close the href attribute and turn onclick=x
        // into an attribute of its own.
        QTest::newRow("quote ends an address")
            << u"https://e.org/\"onclick=x"_s << u"<a href=\"https://e.org/\">e.org/</a>&quot;onclick=x"_s;
        QTest::newRow("bare scheme is text") << u"https:// nothing"_s << u"https:// nothing"_s;
        // Only the forms in the rows above become links; text with another scheme passes through
        // unchanged.
        QTest::newRow("other schemes are text")
            << u"javascript:alert(1) file:///etc/passwd"_s << u"javascript:alert(1) file:///etc/passwd"_s;
        QTest::newRow("two links") << u"a.b@c.de and https://f.gh"_s
                                   << u"<a href=\"mailto:a.b@c.de\">a.b@c.de</a> and <a href=\"https://f.gh\">f.gh</a>"_s;
    }

    void linkify()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        // The full qualification is needed: inside the class the plain name finds this slot, which
        // hides the function under test.
        QCOMPARE(ql::alerts::linkify(text), html);
    }

    // The result must be usable as one file name: the part after the last separator is kept,
    // control characters are dropped, and what then names no file becomes "attachment".
    void safeFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << u"report.pdf"_s << u"report.pdf"_s;
        QTest::newRow("folders cut") << u"../../etc/x.pdf"_s << u"x.pdf"_s;
        // Backslashes count as separators on each platform, not only on Windows, because the name
        // comes with the attachment and not from the local file system.
        QTest::newRow("windows folders cut") << u"C:\\a\\b.txt"_s << u"b.txt"_s;
        // Newline, tab and U+007F are removed, not replaced, so the letters around them close up
        // to "abc".
        QTest::newRow("control characters removed") << u"a\nb\tc\u007f.txt"_s << u"abc.txt"_s;
        QTest::newRow("empty") << QString() << u"attachment"_s;
        QTest::newRow("dot") << u"."_s << u"attachment"_s;
        // The fallback is judged after the folders are cut: "a/.." leaves "..", which names a
        // folder and not a file.
        QTest::newRow("dot dot after a folder") << u"a/.."_s << u"attachment"_s;
        QTest::newRow("trailing slash") << u"folder/"_s << u"attachment"_s;
    }

    void safeFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(PrivateDownloads::safeFileName(name), safe);
    }

    void downloadsArePrivateAndKeptApart()
    {
        const QString folder = PrivateDownloads::folder();
        QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QCOMPARE(QFile::permissions(folder), kPrivateFolder);

        // Two owners use the same file name. The owner becomes a folder of its own, so the second
        // write must not touch the first file; both are read only after both writes.
        const QString first = PrivateDownloads::write(u"m-1"_s, u"RTFEmail.html"_s, "first");
        const QString second = PrivateDownloads::write(u"m-2"_s, u"RTFEmail.html"_s, "second");
        QCOMPARE(first, folder + u"/m-1/RTFEmail.html"_s);
        QCOMPARE(ql::test::readFile(first), "first"_ba);
        QCOMPARE(ql::test::readFile(second), "second"_ba);
        QCOMPARE(QFile::permissions(first), kPrivateFile);
        QCOMPARE(QFile::permissions(folder + u"/m-1"_s), kPrivateFolder);

        // Written again: replaced whole.
        PrivateDownloads::write(u"m-1"_s, u"RTFEmail.html"_s, "1");
        // The new content is shorter than the old on purpose: a write that did not truncate would
        // leave "1irst".
        QCOMPARE(ql::test::readFile(first), "1"_ba);

        // The next run starts empty.
        PrivateDownloads::resetForTest();
        // The path stays the same across the reset, while the file written before it is gone.
        QCOMPARE(PrivateDownloads::folder(), folder);
        QVERIFY(!QFile::exists(first));
    }

    // The owner becomes a folder name below the downloads folder, so it must be a single plain
    // segment. Unlike a file name, a bad owner is not mended but refused with an exception.
    void ownerThatIsNoPlainNameIsRefused_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("parent") << u".."_s;
        QTest::newRow("folder") << u"a/b"_s;
        QTest::newRow("backslash") << u"a\\b"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("control") << u"a\nb"_s;
    }

    void ownerThatIsNoPlainNameIsRefused()
    {
        QFETCH(QString, owner);
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, PrivateDownloads::write(owner, u"x.txt"_s, "x"));
        // The refusal must come before anything is created: the listing covers folders as well as
        // files, and init has emptied the folder before this row.
        QCOMPARE(QDir(PrivateDownloads::folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Each row gives a name, the content and whether the opener should hand the file on. Name and
    // content both vary, so that neither can decide alone.
    void openerTakesOnlyHarmlessFilesInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opened");
        QTest::newRow("pdf") << u"x.pdf"_s << "%PDF-1.4\n%\xe2\xe3\n"_ba << true;
        QTest::newRow("plain text") << u"notes.txt"_s << "hello"_ba << true;
        QTest::newRow("image") << u"p.png"_s << pngBytes({2, 2}) << true;
        // The _ba literal takes its length from the literal itself, so the zero byte at the end is
        // kept and the content is five bytes long.
        QTest::newRow("audio") << u"a.mp3"_s << "ID3\x03\x00"_ba << true;
        QTest::newRow("desktop entry") << u"x.desktop"_s << "[Desktop Entry]\nType=Application\nExec=sh\n"_ba << false;
        // The name says text but the content is a desktop entry; an opener going by the extension
        // alone would launch it.
        QTest::newRow("desktop entry named like text") << u"x.txt"_s << "[Desktop Entry]\nExec=sh\n"_ba << false;
        QTest::newRow("shell script") << u"run.sh"_s << "#!/bin/sh\necho\n"_ba << false;
        // The literal is split after \x7f because a hex escape takes every hex digit that follows,
        // and the E of ELF is one. Joined, the text is 16 bytes long.
        QTest::newRow("program") << u"tool"_s
                                 << "\x7f"
                                    "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"_ba
                                 << false;
        QTest::newRow("web page") << u"page.html"_s << "<html><script>x</script></html>"_ba << false;
        // Content of no recognised type is refused too; a file has to be known as harmless, not
        // merely not known as harmful.
        QTest::newRow("unknown bytes") << u"blob.bin"_s << "\x00\x01\x02"_ba << false;
    }

    void openerTakesOnlyHarmlessFilesInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opened);
        // The capture starts before the opener runs, since the refusal is told only through the
        // return value and the log.
        auto sink = ql::test::captureLog();
        RecordingLauncher launcher;
        const QString path = PrivateDownloads::write(u"a-1"_s, name, bytes);
        QCOMPARE(PrivateFileOpener(&launcher).open(path), opened);
        if (opened) {
            // Comparing the whole list also shows that the file was launched once, as a local file
            // URL.
            QCOMPARE(launcher.launched, QList<QUrl> {QUrl::fromLocalFile(path)});
        } else {
            QVERIFY(launcher.launched.isEmpty());
            QVERIFY2(sink->contains(u"Not opening"_s), qPrintable(sink->all()));
        }
    }

    void openerRefusesFilesOutsideTheFolder()
    {
        RecordingLauncher launcher;
        QTemporaryDir outside;
        // Name and content are those of an acceptable PDF, so its place outside the folder is the
        // only ground for refusing it.
        const QString stray = outside.filePath(u"x.pdf"_s);
        QVERIFY(ql::test::writeFile(stray, "%PDF-1.4\n"));
        QVERIFY(!PrivateFileOpener(&launcher).open(stray));
        // A link inside the folder that points out of it.
        const QString inside = PrivateDownloads::write(u"a-2"_s, u"y.pdf"_s, "%PDF-1.4\n");
        const QString link = QFileInfo(inside).path() + u"/link.pdf"_s;
        // The link's own path lies inside the folder and only its target does not. A check on the
        // path's text would accept it, so links have to be resolved first.
        QVERIFY(QFile::link(stray, link));
        QVERIFY(!PrivateFileOpener(&launcher).open(link));
        // This path begins with the folder's name too, but the two steps up from a-2 end beside
        // the downloads folder.
        QVERIFY(!PrivateFileOpener(&launcher).open(PrivateDownloads::folder() + u"/a-2/../../x.pdf"_s));
        QVERIFY(launcher.launched.isEmpty());
    }

    void mapSearchAddress()
    {
        // The configured address already has a query, so the position must be joined with & and
        // not with a second question mark.
        ql::test::ScopedHostsFile hosts("{\"webMapSearch\": \"https://maps.example.org/search?lang=en\"}"_ba);
        QCOMPARE(ql::alerts::mapSearchAddress(51.5, -0.125), u"https://maps.example.org/search?lang=en&q=51.5,-0.125"_s);
        // 0.1 has no exact binary form, yet it must appear in its short form, and a whole number
        // without decimals.
        QCOMPARE(ql::alerts::mapSearchAddress(0.1, 0), u"https://maps.example.org/search?lang=en&q=0.1,0"_s);
        ql::test::ScopedHostsFile none("{}"_ba);
        // With no map search address configured the result is empty, which callers can test for.
        QCOMPARE(ql::alerts::mapSearchAddress(1, 2), QString());
    }

    void memberImageCarriesTheMembersCredentials()
    {
        FakeApiServer server;
        QVERIFY(server.start() != 0);
        ql::test::PipelineFixture fixture(server);
        // The sign-in has to be stored before the image is requested, because the credentials
        // checked below are taken from it.
        run(fixture.cache()->saveAuthorization(ql::test::signIn(u"acc-1"_s, "7", u"1"_s), ql::rest::QLRegion::us));
        // The id "img/1" contains a slash that must travel as %2F. Raw matching compares the
        // undecoded path, so an id sent as two path segments would not match.
        server.on("GET", "/api/v2/resources/images/img%2F1", Reply {200, pngBytes({8, 4}), {{"Content-Type", "image/png"}}},
                  FakeApiServer::PathMatch::Raw);
        // The reply succeeds but its body cannot be decoded, so the failure arises in the image
        // step and not in the request.
        server.on("GET", "/api/v2/resources/images/broken", Reply {200, "not an image"});

        // The provider knows only this fetch function. The lambda refers to the fixture, which is
        // declared earlier and so outlives the provider.
        MemberImageProvider provider([&fixture](QString id) {
            return fixture.container->read(ql::data::fileRepositoryProvider)->getImageBytes(std::move(id));
        });
        const QString source = MemberImageProvider::source(u"img/1"_s);
        QVERIFY(source.startsWith(u"image://member/"_s));
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(source.mid(u"image://member/"_s.size()), QSize(4, 2)));
        // The spy is attached after the request was made, so this works only because finished is
        // emitted later, from the event loop.
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(ql::test::patienceMs()));
        QCOMPARE(response->errorString(), QString());
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        QCOMPARE(texture->image().size(), QSize(4, 2));

        const auto& request = server.requests().last();
        QCOMPARE(request.header("Authorization"),
                 "token " + ql::test::signIn(u"acc-1"_s, "7", u"1"_s).accessToken.value.toUtf8());
        QCOMPARE(request.header("Client-Id"), "client-acc-1"_ba);

        std::unique_ptr<QQuickImageResponse> broken(
            provider.requestImageResponse(MemberImageProvider::source(u"broken"_s).mid(15), {}));
        QSignalSpy brokenFinished(broken.get(), &QQuickImageResponse::finished);
        QVERIFY(brokenFinished.wait(ql::test::patienceMs()));
        // A failed image still emits finished and tells the failure through errorString; without
        // the signal the waiting Image item would never settle.
        QVERIFY(!broken->errorString().isEmpty());
    }

    // The engine asks on its image thread; the fetch (files repository, network access) must run on the
    // main thread, and the image still arrives.
    void engineImagesAreFetchedOnTheMainThread()
    {
        QQmlEngine engine;
        QList<QThread*> fetchThreads;
        // The engine takes ownership of the provider. The fetch notes the thread it runs on and
        // answers without any network.
        engine.addImageProvider(u"member"_s, new MemberImageProvider([&fetchThreads](QString) -> QCoro::Task<QByteArray> {
                                    fetchThreads << QThread::currentThread();
                                    co_return pngBytes({6, 3});
                                }));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { asynchronous: true; source: \""
                              + MemberImageProvider::source(u"img-1"_s).toUtf8() + "\" }",
                          QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        // Loading goes through another thread and back, so the status has to be polled while the
        // event loop runs.
        QL_TRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        // The QML sets no sourceSize, so the item reports the image's own size, which shows that
        // the fetched bytes were the ones decoded.
        QCOMPARE(image->property("sourceSize").toSize(), QSize(6, 3));
        // One entry in the list means one fetch, and it ran on the thread that owns the
        // application object.
        QCOMPARE(fetchThreads, QList<QThread*> {QCoreApplication::instance()->thread()});
    }

    void imageKeyThatIsNoImageFails()
    {
        int fetched = 0;
        MemberImageProvider provider([&fetched](QString) -> QCoro::Task<QByteArray> {
            ++fetched;
            co_return QByteArray();
        });
        // The key is passed directly, without MemberImageProvider::source, which would have
        // produced a well-formed one.
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(u"***"_s, {}));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        QVERIFY(finished.wait(ql::test::patienceMs()));
        QVERIFY(!response->errorString().isEmpty());
        // The key is rejected before the fetch function is called, yet the response still finishes
        // like any other failure.
        QCOMPARE(fetched, 0);
    }
};

#include "tst_alert_components.moc"

} // namespace QL_FILE_SCOPE

// This stands outside the namespace because the macro defines main(), which must be a global
// function.
QTEST_MAIN(QL_FILE_SCOPE::TestAlertComponents)
