// The HTML renderer against a fake server on 127.0.0.1: credential-free fetches, the latest document
// wins, anchors, links and which local files may be shown.
#include "kit/fake_api_server.h"
#include "kit/patience.h"
#include "ql_ui_toolkit/html_parts.h"
#include "ql_ui_toolkit/html_renderer.h"
#include "ql_ui_toolkit/url_launcher.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace QL_FILE_SCOPE {

using namespace ql::ui;
using namespace ql::test;
using namespace Qt::StringLiterals;

namespace {

// Takes the place of the real launcher through UrlLauncher::setInstance, so a test can count and
// compare the URLs without starting another program. It reports success each time.
struct RecordingLauncher final : UrlLauncher {
    QList<QUrl> launched;
    bool launch(const QUrl& url) override
    {
        launched.append(url);
        return true;
    }
};

// Gives a real, decodable PNG made in memory: 4 by 4 pixels, opaque red. The tests rely on the
// size: one compares the decoded image with QSize(4, 4), another multiplies its decoded byte count
// by the image cap.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The words a document shows, in order (how blocks and cells are separated aside).
QStringList wordsOf(const QString& html)
{
    // Qt's own HTML reader produces the text, so both sides of a comparison pass through the same
    // parser. Splitting on runs of whitespace makes a paragraph break and a single space count
    // alike.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// Returns the path when the file could be opened and an empty string when it could not, which the
// caller checks before it uses the files. The QFile closes on return, so the content is written
// out before a renderer reads it.
QString writeFile(const QString& path, const QByteArray& content)
{
    // QFile::open does not create missing folders, and the pages folder may not exist on a fresh
    // machine.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return path;
}

// A server whose one answer is an image that never ends: headers, then a megabyte whenever the last one left,
// for as long as the client listens.
class EndlessImageServer : public QTcpServer {
public:
    // Counts bytes accepted by the socket's write buffer, not bytes the client has read, so it
    // runs ahead of what the client received. The test that reads it leaves room for that.
    qint64 written = 0;
    bool closed = false;

    EndlessImageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::disconnected, this, [this] { closed = true; });
            // The socket is also the context object, so these two connections end with it and
            // cannot run on a deleted socket.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n") || socket->property("answering").toBool())
                    return;
                // Marks the socket as answered, so that further incoming data does not send a
                // second set of headers into the middle of the body.
                socket->setProperty("answering", true);
                // There is no Content-Length, so the body lasts until the connection closes. The
                // client cannot refuse the image by its announced size and has to count what
                // arrives.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
                more(socket);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket](qint64) {
                // bytesWritten also fires for partial writes. Waiting for an empty buffer keeps
                // about one megabyte queued at a time; adding a chunk on each signal would make
                // the server's memory grow without end.
                if (socket->bytesToWrite() == 0)
                    more(socket);
            });
        });
    }

private:
    void more(QTcpSocket* socket)
    {
        // Once the client has hung up, nothing more is queued, which ends the chain of writes.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        const QByteArray chunk(1024 * 1024, 'x');
        written += socket->write(chunk);
    }
};

// The most a length of the reader's formats may be, by what it is.
struct FormatBounds {
    // Collects every length over its bound instead of stopping at the first, so one failure
    // message names them all. The caller checks that the list is empty after the whole page has
    // been read.
    QStringList broken;
    void check(const QString& what, qreal value, qreal bound)
    {
        // The absolute value is compared, so a large negative margin such as -99999999pt is caught
        // as well as a large positive one.
        if (std::abs(value) > bound)
            broken.append(what + u" "_s + QString::number(value));
    }
    void block(const QTextBlockFormat& format)
    {
        // The same lineHeight number is a percentage or a pixel length depending on its type, so
        // each has its own bound. With single height the number has no effect and is not checked.
        if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
            check(u"line-height %"_s, format.lineHeight(), HtmlBounds::kPercent);
        else if (format.lineHeightType() != QTextBlockFormat::SingleHeight)
            check(u"line-height"_s, format.lineHeight(), HtmlBounds::kLineHeightPx);
        check(u"margin-top"_s, format.topMargin(), HtmlBounds::kBoxPx);
        check(u"margin-bottom"_s, format.bottomMargin(), HtmlBounds::kBoxPx);
        check(u"margin-left"_s, format.leftMargin(), HtmlBounds::kBoxPx);
        check(u"margin-right"_s, format.rightMargin(), HtmlBounds::kBoxPx);
        check(u"text-indent"_s, format.textIndent(), HtmlBounds::kBoxPx);
    }
    void chars(const QTextCharFormat& format)
    {
        const QFont font = format.font();
        // A QFont has its size in pixels or in points and returns -1 for the other, so both can be
        // asked: the unset one passes as 1.
        check(u"font pixels"_s, font.pixelSize(), HtmlBounds::kFontSizePx);
        check(u"font points"_s, font.pointSizeF(), HtmlBounds::kFontSizePx);
        // Letter spacing may also be a percentage of the normal spacing, which cannot be compared
        // with a bound in pixels.
        if (format.fontLetterSpacingType() == QFont::AbsoluteSpacing)
            check(u"letter-spacing"_s, format.fontLetterSpacing(), HtmlBounds::kSpacingPx);
        check(u"word-spacing"_s, format.fontWordSpacing(), HtmlBounds::kSpacingPx);
    }
    void frame(const QTextFrameFormat& format)
    {
        check(u"frame margin"_s, format.margin(), HtmlBounds::kBoxPx);
        check(u"frame padding"_s, format.padding(), HtmlBounds::kBoxPx);
        check(u"frame border"_s, format.border(), HtmlBounds::kSpacingPx);
        // Only a fixed length is a number of pixels. A width of 100% has the raw value 100 with
        // another type, and is skipped.
        if (format.width().type() == QTextLength::FixedLength)
            check(u"frame width"_s, format.width().rawValue(), HtmlBounds::kSizePx);
        if (format.height().type() == QTextLength::FixedLength)
            check(u"frame height"_s, format.height().rawValue(), HtmlBounds::kSizePx);
    }
};

// The longest run of characters without a blank or a break opportunity.
qsizetype longestWord(const QString& text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        // U+200B is the zero-width space, an invisible place where a line may break, so it ends a
        // run just as a blank does. "ab", U+200B, "cde" gives 3, not 5.
        run = (c.isSpace() || c == QChar(0x200B)) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row and reads its values with QFETCH.
class TestUiHtml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start() != 0); }
    // Runs before each test and each data row. Tests compare the total number of recorded requests
    // and held replies, so what an earlier one left on the shared server would upset their counts.
    void init() { m_server.clear(); }

    void imagesAreFetchedWithoutCredentials()
    {
        m_server.on("GET", "/img.png", Reply(200, pngBytes(), {{"Content-Type", "image/png"}}));
        QlHtmlRenderer renderer;
        renderer.setWidth(400);
        const QString src = m_server.origin() + u"/img.png"_s;
        renderer.setHtml(u"<p>Alert</p><img src=\""_s + src + u"\"><img src=\""_s + src + u"\">"_s);
        QVERIFY(m_server.waitForRequests(1));
        const RecordedRequest& request = m_server.requests().constFirst();
        QCOMPARE(request.path, u"/img.png"_s);
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(!request.hasHeader("Client-Id"));
        QVERIFY(!request.hasHeader("Cookie"));
        // The request reaching the server does not mean the image is there yet, so this waits
        // until the document hands out a decoded image of the right size.
        QL_TRY_COMPARE(renderer.document()->resource(QTextDocument::ImageResource, QUrl(src)).value<QImage>().size(),
                       QSize(4, 4));
        // The same image twice in one document is fetched once.
        QCOMPARE(m_server.requests().size(), 1);
    }

    void theLatestDocumentWins()
    {
        m_server.on("GET", "/slow", Action::hold());
        m_server.on("GET", "/fast", Reply(200, "<p>second</p>"));
        QlHtmlRenderer renderer;
        QSignalSpy settled(&renderer, &QlHtmlRenderer::loadSettled);
        renderer.setAddress(m_server.origin() + u"/slow"_s);
        QVERIFY(renderer.loading());
        // The first request must have reached the server before the second address is set;
        // otherwise the test might never have two loads under way at once.
        QVERIFY(m_server.waitForRequests(1));
        renderer.setAddress(m_server.origin() + u"/fast"_s);
        QL_TRY_VERIFY(renderer.shownHtml().contains(u"second"_s));
        QVERIFY(!renderer.loading());

        const auto held = m_server.heldReplies();
        QCOMPARE(held.size(), 1);
        // The older answer is released only after the newer page is on show, which is the order
        // that would overwrite it if the renderer took whatever arrived last.
        QVERIFY(held.constFirst()->reply(200, "<p>first</p>"));
        // Two addresses were set and two signals are expected, so the replaced load counts as
        // settled too. Code that waits for loadSettled is not left hanging by a newer address.
        QL_TRY_COMPARE(settled.size(), 2);
        QVERIFY(renderer.shownHtml().contains(u"second"_s));
    }

    // An HTTP error with a body is a page like any other: it settles and is shown, without
    // loadFailed. A connection closed without an answer settles too, but emits loadFailed and
    // leaves the earlier page, here the 404 body, on show.
    void errorStatusShowsItsBodyAndAFailureKeepsThePage()
    {
        m_server.on("GET", "/missing", Reply(404, "<p>not here</p>"));
        m_server.on("GET", "/gone", Action::close());
        QlHtmlRenderer renderer;
        QSignalSpy settled(&renderer, &QlHtmlRenderer::loadSettled);
        QSignalSpy failed(&renderer, &QlHtmlRenderer::loadFailed);
        renderer.setAddress(m_server.origin() + u"/missing"_s);
        QL_TRY_COMPARE(settled.size(), 1);
        QVERIFY(renderer.shownHtml().contains(u"not here"_s));
        QCOMPARE(failed.size(), 0);
        renderer.setAddress(m_server.origin() + u"/gone"_s);
        QL_TRY_COMPARE(settled.size(), 2);
        QVERIFY(renderer.shownHtml().contains(u"not here"_s));
        QVERIFY(!renderer.loading());
        QCOMPARE(failed.size(), 1);
    }

    void aLateAnswerAfterTheRendererIsGoneIsDropped()
    {
        m_server.on("GET", "/late", Action::hold());
        auto renderer = std::make_unique<QlHtmlRenderer>();
        renderer->setAddress(m_server.origin() + u"/late"_s);
        QVERIFY(m_server.waitForRequests(1));
        // The renderer is destroyed while its request is still held by the server, so the answer
        // can only come after it is gone.
        renderer.reset();
        const auto held = m_server.heldReplies();
        QCOMPARE(held.size(), 1);
        held.constFirst()->reply(200, "<p>late</p>");
        // The answer reaches a renderer that no longer exists: it must go nowhere.
        QL_TRY_VERIFY(!held.constFirst()->isWaiting());
        // Gives events still queued for the answer a chance to run, so that a callback into the
        // destroyed renderer would show itself within this test.
        QCoreApplication::processEvents();
    }

    // Each row is how a document may mark the target; the view scrolls to the block of "Section".
    void anchorLinksScroll_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("named anchor inside the heading") << u"<h2><a name=\"sec\"></a>Section</h2>"_s;
        QTest::newRow("heading with an id") << u"<h2 id=\"sec\">Section</h2>"_s;
        QTest::newRow("empty named anchor before the heading") << u"<a name=\"sec\"></a>\n<h2>Section</h2>"_s;
        QTest::newRow("empty anchor with an id before a div")
            << u"<A class=\"x\" ID='sec'></A><div class=\"part\"><p>Section</p></div>"_s;
    }
    void anchorLinksScroll()
    {
        QFETCH(QString, target);
        QlHtmlRenderer renderer;
        renderer.setWidth(300);
        QString html = u"<p><a href=\"#sec\">Jump</a></p>"_s;
        // The filler pushes the target well down the page. An anchor wrongly placed at the top
        // would give a y near 0 and fail the check for more than 300 pixels.
        for (int i = 0; i < 40; ++i)
            html += u"<p>Paragraph %1</p>"_s.arg(i);
        html += target + u"<p>End</p>"_s;
        renderer.setHtml(html);
        // The spy is made after setHtml, so it counts only the scrolls that activateLink causes.
        // The signal is expected at once, without waiting.
        QSignalSpy scrolls(&renderer, &QlHtmlRenderer::scrollRequested);
        renderer.activateLink(u"#sec"_s);
        QCOMPARE(scrolls.size(), 1);
        const qreal y = scrolls.at(0).at(0).toReal();
        QVERIFY2(y > 300, qPrintable(QString::number(y)));
        QCOMPARE(y, renderer.anchorPosition(u"sec"_s));
        const QTextBlock section = renderer.document()->find(u"Section"_s).block();
        // The scroll position must be exactly the top of the block with the heading text. An empty
        // anchor in front of it must not yield a position of its own a line higher.
        QCOMPARE(y, renderer.document()->documentLayout()->blockBoundingRect(section).top());
        // An anchor the page lacks emits nothing, so the view stays where it is and the count
        // remains 1.
        renderer.activateLink(u"#nowhere"_s);
        QCOMPARE(scrolls.size(), 1);
    }

    void linksOpenOnlyWithAllowedSchemes_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://example.org/report"_s << true;
        QTest::newRow("mailto") << u"mailto:help@example.org"_s << true;
        QTest::newRow("tel") << u"tel:+15551234"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("smb") << u"smb://server/share"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("relative in a text document") << u"notes.txt"_s << false;
    }
    void linksOpenOnlyWithAllowedSchemes()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        RecordingLauncher launcher;
        UrlLauncher::setInstance(&launcher);
        QlHtmlRenderer renderer;
        renderer.setWidth(400);
        renderer.setHtml(u"<p><a href=\""_s + href + u"\">link</a></p>"_s);
        // The link as the renderer finds it under the pointer.
        const QString link = renderer.linkAt(12, 12);
        // The link must come back unchanged for the refused schemes too. This shows that it is
        // activateLink that turns them down, not linkAt that fails to find them.
        QCOMPARE(link, href);
        renderer.activateLink(link);
        // The launcher lives on this function's stack while the instance is global. It is
        // withdrawn before the comparisons below, since a failing one returns from the function at
        // once.
        UrlLauncher::setInstance(nullptr);
        QCOMPARE(launcher.launched.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(launcher.launched.constFirst(), QUrl(href));
    }

    void onlyFilesOfTheAppAreShown()
    {
        const QString appFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString page = writeFile(appFolder + u"/pages/report.html"_s, "<p>own page</p>");
        const QString ownImage = writeFile(appFolder + u"/pages/own.png"_s, pngBytes());
        QTemporaryDir outside;
        const QString foreignPage = writeFile(outside.filePath(u"foreign.html"_s), "<p>foreign</p>");
        const QString foreignImage = writeFile(outside.filePath(u"foreign.png"_s), pngBytes());
        QVERIFY(!page.isEmpty() && !foreignPage.isEmpty() && !ownImage.isEmpty() && !foreignImage.isEmpty());

        QlHtmlRenderer renderer;
        QSignalSpy failed(&renderer, &QlHtmlRenderer::loadFailed);
        renderer.setAddress(page);
        QVERIFY(renderer.shownHtml().contains(u"own page"_s));
        QCOMPARE(failed.size(), 0);
        renderer.setAddress(foreignPage);
        QVERIFY(renderer.shownHtml().contains(u"own page"_s));
        QCOMPARE(failed.size(), 1);
        // A missing file inside the app's folder is a failure as well, so being in the right place
        // is not enough to avoid loadFailed.
        renderer.setAddress(appFolder + u"/pages/missing.html"_s);
        QCOMPARE(failed.size(), 2);
        // A link out of the app's folder does not count as inside it.
        renderer.setAddress(appFolder + u"/pages/../../../../../"_s + foreignPage);
        QVERIFY(renderer.shownHtml().contains(u"own page"_s));

        HtmlDocument* document = renderer.document();
        QVERIFY(document->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(ownImage)).isValid());
        QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(foreignImage)).isValid());
        // The same foreign image as a bare path without the file scheme, which must not be a way
        // round the folder check.
        QVERIFY(!document->resource(QTextDocument::ImageResource, QUrl(foreignImage)).isValid());
        // This file lies in the app's folder and may be shown as a page, yet it is refused as a
        // style sheet: the kind of resource matters as well as its place.
        QVERIFY(!document->resource(QTextDocument::StyleSheetResource, QUrl::fromLocalFile(page)).isValid());
    }

    // A long page read part by part shows what the whole page shows, in the same order; no part is much longer
    // than asked, and formatting and style sheets open where a part starts carry into it.
    void partsShowTheWholePage_data()
    {
        QTest::addColumn<QString>("page");
        QString paragraphs = u"<!DOCTYPE html><html><head><style>p { color: #123456; }</style></head><body><div>"_s;
        for (int i = 0; i < 3000; ++i)
            paragraphs += u"<p>Paragraph %1 of the newsletter.</p>\n"_s.arg(i);
        QTest::newRow("paragraphs") << paragraphs + u"</div></body></html>"_s;
        QString unclosed = u"<ul>"_s;
        // Neither the items nor the paragraphs are ever closed, so the splitter finds no closing
        // tags here and must keep the opening it repeats from growing with each item.
        for (int i = 0; i < 3000; ++i)
            unclosed += u"<li>Item %1 <p>with a paragraph left open"_s.arg(i);
        QTest::newRow("unclosed items and paragraphs") << unclosed;
        QString table = u"<table border=1>"_s;
        for (int i = 0; i < 3000; ++i)
            table += u"<tr><td>Row %1</td><td>second cell</td></tr>"_s.arg(i);
        QTest::newRow("one long table") << table + u"</table><p>After the table</p>"_s;
        QString text = u"<p>"_s;
        // With no tags to cut at, the page has to be cut within its text. A cut inside a word or
        // inside "&amp;" would change the word list.
        for (int i = 0; i < 20000; ++i)
            text += u"word%1 &amp; "_s.arg(i);
        QTest::newRow("text without markup") << text;
        QString hidden = u"<p>Start</p>"_s;
        // The <p> inside the comment and the one inside the script string are not markup. A part
        // starting at either would show text that the whole page hides.
        for (int i = 0; i < 2000; ++i)
            hidden += u"<!-- <p>comment %1</p> --><script>var p = '<p>script</p>';</script><p>Shown %1</p>"_s.arg(i);
        QTest::newRow("comments and scripts") << hidden;
    }
    void partsShowTheWholePage()
    {
        QFETCH(QString, page);
        const qsizetype partChars = 4096;
        const QList<HtmlPart> parts = splitHtmlPage(page, partChars);
        QVERIFY2(parts.size() > 4, qPrintable(QString::number(parts.size())));
        QStringList words;
        qsizetype end = 0;
        for (const HtmlPart& part : parts) {
            // Each part starts where the one before it ended, so there is no gap and no overlap.
            // Together with the check that the last end is the page's size, the parts cover it
            // exactly.
            QCOMPARE(part.start, end);
            end = part.start + part.length;
            // The asked size is a target: a part may run on in search of a good place to cut, up
            // to the hard factor times 4096 characters plus a small allowance.
            QVERIFY2(part.length <= partChars * kHtmlPartHardFactor + 256, qPrintable(QString::number(part.length)));
            // The opening is repeated in front of its part, so it has to stay small, whatever the
            // number of elements that came before.
            QVERIFY2(part.opening.size() < 1024, qPrintable(part.opening));
            words += wordsOf(htmlOfPart(page, part));
        }
        QCOMPARE(end, page.size());
        QCOMPARE(words, wordsOf(page));
    }

    void formattingCarriesIntoLaterParts()
    {
        QString page = u"<style>.note { font-weight: bold; }</style><div class=\"note\"><i>"_s;
        for (int i = 0; i < 2000; ++i)
            page += u"<p>Line %1</p>"_s.arg(i);
        const QList<HtmlPart> parts = splitHtmlPage(page, 4096);
        QVERIFY(parts.size() > 2);
        QTextDocument last;
        last.setHtml(htmlOfPart(page, parts.constLast()));
        // The first piece of text in the last part. Italic can only come from the <i> opened in
        // the first part; bold needs both the style rule and the reopened div with its class.
        const QTextCharFormat format = last.begin().begin().fragment().charFormat();
        QVERIFY(format.fontItalic());
        QCOMPARE(format.fontWeight(), int(QFont::Bold));
    }

    // A <link> in the body does not hide what follows it.
    void textAfterALinkTagIsShown_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("style sheet link") << u"<p>Before</p><link rel=\"stylesheet\" href=\"news.css\"><p>After</p>"_s;
        QTest::newRow("upper case, closed") << u"<p>Before</p><LINK href='news.css'></LINK><p>After</p>"_s;
        QTest::newRow("inside a paragraph") << u"<p>Before <link rel=preload href=x.png> After</p>"_s;
    }
    void textAfterALinkTagIsShown()
    {
        QFETCH(QString, html);
        QlHtmlRenderer renderer;
        renderer.setWidth(400);
        renderer.setHtml(html);
        const QString shown = renderer.document()->toPlainText();
        QVERIFY2(shown.contains(u"Before"_s) && shown.contains(u"After"_s), qPrintable(shown));
    }

    // What a page holds reaches the reader bounded, whatever its length: lengths past their bound become the
    // bound, elements nested past the depth are left out, long words get break opportunities; the text stays.
    void pagesReachTheReaderBounded_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("kept");
        const QString after = u"<p>AFTER CSS</p>"_s;
        // Builds a page with ordinary text before and after the styled paragraph. The second
        // column then names the text that must survive: the styled words themselves or those
        // following them.
        const auto styled = [&after](const QString& style) {
            return u"<h1>Style</h1><p>Small one.</p><p style=\"%1\">STYLED</p>"_s.arg(style) + after;
        };
        QTest::newRow("line-height") << styled(u"line-height:10000000px"_s) << u"AFTER CSS"_s;
        QTest::newRow("line-height percent") << styled(u"line-height: 99999999%"_s) << u"AFTER CSS"_s;
        QTest::newRow("margin-top") << styled(u"margin-top:100000000px"_s) << u"AFTER CSS"_s;
        // Covers an exponent, a relative unit and a negative value in one shorthand, so each value
        // in the list has to be bounded on its own.
        QTest::newRow("margins in one") << styled(u"margin: 1e9px 5000em -99999999pt"_s) << u"AFTER CSS"_s;
        QTest::newRow("font-size") << styled(u"font-size: 100000000px"_s) << u"STYLED"_s;
        QTest::newRow("font-size in em") << styled(u"FONT-SIZE:99999em"_s) << u"STYLED"_s;
        QTest::newRow("letter-spacing") << styled(u"letter-spacing: 100000000px"_s) << u"STYLED"_s;
        QTest::newRow("word-spacing and indent") << styled(u"word-spacing:1e12px; text-indent: 88888888px"_s) << u"STYLED"_s;
        QTest::newRow("style sheet")
            << u"<style>p { line-height: 10000000px; margin-top: 100000000px } .x{font-size:1e9pt}</style>"
               u"<p class=x>STYLED</p>"_s
                   + after
            << u"AFTER CSS"_s;
        QTest::newRow("table sizes") << u"<table width=99999999 border=100000 cellpadding=9999999><tr>"
                                        u"<td style=\"padding: 9999999px\">CELL</td></tr></table>"_s
                                            + after
                                     << u"CELL"_s;
        const int deep = 100000;
        QTest::newRow("100,000 nested <b>") << u"<b>"_s.repeated(deep) + u"DEEP"_s + u"</b>"_s.repeated(deep) + after
                                            << u"DEEP"_s;
        QTest::newRow("100,000 nested <div>")
            << u"<div>"_s.repeated(deep) + u"DEEP"_s + u"</div>"_s.repeated(deep) + after << u"DEEP"_s;
        QTest::newRow("a 5 MB word") << u"<p>"_s + QString(5 * 1024 * 1024, u'w') + u"</p>"_s + after << u"AFTER CSS"_s;
    }
    void pagesReachTheReaderBounded()
    {
        QFETCH(QString, page);
        QFETCH(QString, kept);
        FormatBounds bounds;
        QString shown;
        qsizetype longest = 0;
        for (const HtmlPart& part : splitHtmlPage(page)) {
            const QString html = htmlOfPart(page, part);
            // Counts the opening tags in the HTML produced for one part, including those reopened
            // at its start. It comes before setHtml, so a part nested too deeply fails here
            // instead of being handed to Qt's reader.
            QVERIFY2(html.count(u"<b>"_s) <= HtmlBounds::kMaxDepth, qPrintable(QString::number(html.count(u"<b>"_s))));
            QVERIFY2(html.count(u"<div>"_s) <= HtmlBounds::kMaxDepth, qPrintable(QString::number(html.count(u"<div>"_s))));
            QTextDocument document;
            document.setHtml(html);
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                bounds.block(block.blockFormat());
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    bounds.chars(it.fragment().charFormat());
            }
            // The root frame is not among its own child frames, so it is checked separately.
            // Tables are frames in Qt's document model, which is how the table sizes are reached
            // by the loop below.
            bounds.frame(document.rootFrame()->frameFormat());
            for (QTextFrame* frame : document.rootFrame()->childFrames())
                bounds.frame(frame->frameFormat());
            const QString text = document.toPlainText();
            longest = std::max(longest, longestWord(text));
            // Long parts are shortened to their two ends, so the collected text stays small: 5000
            // characters become 64 + 1 + 64 = 129. The text to be kept must therefore be near an
            // end of a long part.
            shown += text.size() <= 4096 ? text : text.left(64) + u' ' + text.right(64);
        }
        QVERIFY2(bounds.broken.isEmpty(), qPrintable(bounds.broken.join(u", "_s)));
        QVERIFY2(longest <= HtmlBounds::kMaxWordChars, qPrintable(QString::number(longest)));
        QVERIFY2(shown.contains(kept), qPrintable(shown.left(200)));
    }

    // Lengths within their bounds, colours, functions and names are left as they are.
    void saneStylesAreKept()
    {
        const QString html = u"<p style=\"color:#123456; line-height: 1.5; margin: 0 8px 12pt; font: bold 14px/20px serif; "
                             u"background: rgb(255, 250, 240)\" width=\"100%\">Text</p>"_s;
        // The comparison is exact, so spacing, order and number format must survive too; rewriting
        // 1.5 as another spelling of the same value would fail.
        QCOMPARE(boundedHtml(html), html);
    }

    // A page of 50,000 distinct remote images asks the network for at most the cap of them (only for the parts near
    // the window: without one, the first part), and the layouts their arrivals cause come in batches.
    void remoteImagesAreCappedInCount()
    {
        // One prefix route answers every numbered address. The addresses all differ, so fetching
        // repeated images once cannot be what keeps the count low.
        m_server.on("GET", "/img/", Reply(200, pngBytes(), {{"Content-Type", "image/png"}}), FakeApiServer::PathMatch::Prefix);
        QString page = u"<p>Pictures</p>"_s;
        for (int i = 0; i < 50000; ++i)
            page += u"<img src=\"%1/img/%2.png\">"_s.arg(m_server.origin()).arg(i);
        QlHtmlRenderer renderer;
        renderer.setWidth(400);
        renderer.setHtml(page);
        QL_TRY_VERIFY(renderer.laidOut());
        // Held bytes are counted on decoded pixels, not on the PNG file: 4 x 4 pixels of 4 bytes
        // each are 64 bytes.
        const qint64 imageBytes = QImage::fromData(pngBytes()).sizeInBytes();
        // Reaching the full sum means that every permitted image has arrived and been decoded, so
        // the counts below are final and not a moment on the way.
        QL_TRY_COMPARE(renderer.heldImageBytes(), QlHtmlRenderer::kMaxImages * imageBytes);
        // Arriving images cause further layouts, so the renderer must come to rest again before
        // its relayouts are counted.
        QL_TRY_VERIFY(renderer.laidOut());
        QCOMPARE(renderer.requestedImageCount(), QlHtmlRenderer::kMaxImages);
        // Compares the server's own count with the renderer's, so a fetch the renderer failed to
        // count would still be noticed.
        QCOMPARE(m_server.requests().size(), QlHtmlRenderer::kMaxImages);
        // One layout per image would be one per arrival.
        QVERIFY2(renderer.imageRelayouts() <= QlHtmlRenderer::kMaxImages / 2,
                 qPrintable(QString::number(renderer.imageRelayouts())));
    }

    // An image whose body never ends is stopped at the byte cap and shown as missing; the page stays.
    void anEndlessImageStopsAtItsCap()
    {
        EndlessImageServer endless;
        QVERIFY(endless.listen(QHostAddress::LocalHost));
        // Stopped for its length, not at the time limit.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the body is longer than allowed"_s));
        QlHtmlRenderer renderer;
        renderer.setWidth(400);
        renderer.setHtml(u"<p>Before</p><img src=\"http://127.0.0.1:%1/endless.png\"><p>After</p>"_s.arg(endless.serverPort()));
        QL_TRY_VERIFY(endless.closed);
        // What the sockets' buffers held beyond the cap when the client stopped reading.
        QVERIFY2(endless.written <= QlHtmlRenderer::kMaxImageBytes + 64 * 1024 * 1024,
                 qPrintable(QString::number(endless.written)));
        // Nothing of the part received is kept: an image stopped at the cap adds no bytes to the
        // total.
        QCOMPARE(renderer.heldImageBytes(), 0);
        QVERIFY(renderer.document()->toPlainText().contains(u"After"_s));
    }

private:
    FakeApiServer m_server;
};

#include "tst_ui_html.moc"

} // namespace QL_FILE_SCOPE

// The macro defines main, so it stands outside the namespace and names the class in full.
QTEST_MAIN(QL_FILE_SCOPE::TestUiHtml)
