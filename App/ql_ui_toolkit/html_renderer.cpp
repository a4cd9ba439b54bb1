/*
 * Shows an HTML page by cutting it into parts, laying each out as its own rich-text document and
 * painting the strip near the window through a child tile. A request goes through reload(), which
 * ends in showParts() once the text is fetched or read and cut. From there a zero-interval timer
 * drives step(), which measures one part per turn, while updateTile() follows scrolling and drops
 * distant documents. Heights, tops and tile position are shared state: updateTops() must follow a
 * change of heights before positions are looked up. Generation counters make replies for an
 * earlier page fall away.
 */
#include "ql_ui_toolkit/html_renderer.h"

#include "kernel/async/off_thread.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/outside_http_client.h"
#include "ql_ui_toolkit/url_launcher.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextFrame>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {

const QString kTag = u"QlHtmlRenderer"_s;

// A host is required, so an address with a web scheme but nothing to connect to is not treated as
// remote.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

// `canonicalPath` must already be canonical, or ".." and symbolic links could lead out of the
// folder. The added '/' keeps a sibling out: with the root "/data/app", the path
// "/data/app2/x.html" does not match. A folder that does not exist has an empty canonical path and
// contains nothing.
bool isInside(const QString& canonicalPath, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !root.isEmpty() && canonicalPath.startsWith(root + u'/');
}

// The rich-text reader drops an empty named anchor that stands just before a block ("<a name="x"></a>
// <h2>…"), so "#x" would find nothing: such anchors are moved to the start of that block's text.
QString withAnchorsInBlocks(QString html)
{
    static const QRegularExpression anchorBeforeBlock(u"(<a\\s(?:[^>]*\\s)?(?:name|id)\\s*=[^>]*>)\\s*</a>(\\s*)"
                                                      u"(<(?:h[1-6]|p|div|li|dt|dd|blockquote|pre|td|th|center)\\b[^>]*>)"_s,
                                                      QRegularExpression::CaseInsensitiveOption);
    // Each pass moves an anchor one block deeper (a div holding a paragraph takes two).
    for (int pass = 0; pass < 16; ++pass) {
        // Group 1 is the opening anchor tag, 2 the white space and 3 the block tag. `<a
        // name="x"></a> <h2>T` becomes ` <h2><a name="x"></a>T`. The loop ends at the first pass
        // that changes nothing, and the pass limit bounds the work on deeply nested input.
        QString moved = html;
        moved.replace(anchorBeforeBlock, u"\\2\\3\\1</a>"_s);
        if (moved == html)
            break;
        html = std::move(moved);
    }
    return html;
}

struct Loaded {
    QString html;
    QUrl base;
};

// The client and the address are taken by value because the coroutine outlives its caller's
// expression: its own copies keep both alive while the request is pending.
QCoro::Task<Loaded> fetchPage(std::shared_ptr<OutsideHttpClient> client, QUrl url)
{
    // Any status shows its body: an error page is still the server's answer.
    const OutsideHttpClient::Response response = co_await client->get(url);
    co_return Loaded {QString::fromUtf8(response.body), url};
}

// Turns a throwing task into an optional one, so the callbacks given to spawn() test a single
// value instead of handling exceptions. The cause is logged here, and the caller sees only the
// empty result.
template<typename T>
QCoro::Task<std::optional<T>> guarded(QCoro::Task<T> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        Log::e(kTag, u"Failed to load HTML to render"_s, std::current_exception());
        co_return std::nullopt;
    }
}

// An image decoded at most `kMaxImageSide` wide and high (a small file may unpack to gigabytes of pixels).
QImage decodeImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt counts this limit in megabytes, hence the division: 128 * 1024 * 1024 bytes become 128.
    // It is a static setting of QImageReader, so it holds for other readers in the process too.
    reader.setAllocationLimit(int(QlHtmlRenderer::kImageBudgetBytes / (1024 * 1024)));
    const QSize size = reader.size();
    // The size comes from the header, before pixels are decoded, so a large image can be shrunk
    // while it is read. The longer side decides: 4096 x 1024 is read as 2048 x 512.
    if (size.isValid() && (size.width() > QlHtmlRenderer::kMaxImageSide || size.height() > QlHtmlRenderer::kMaxImageSide))
        reader.setScaledSize(size.scaled(QlHtmlRenderer::kMaxImageSide, QlHtmlRenderer::kMaxImageSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Covers images whose size was not known before decoding. A failed read gives a null image
    // with sides of 0, which passes through unchanged and is tested by the caller.
    if (image.width() > QlHtmlRenderer::kMaxImageSide || image.height() > QlHtmlRenderer::kMaxImageSide)
        image = image.scaled(QlHtmlRenderer::kMaxImageSide, QlHtmlRenderer::kMaxImageSide, Qt::KeepAspectRatio);
    return image;
}

// Gives an empty result for every failure, so one bad image never disturbs the page. Unlike
// fetchPage(), it insists on a 2xx status, since the body of an error answer is not the image
// asked for.
QCoro::Task<std::optional<QImage>> fetchImageData(std::shared_ptr<OutsideHttpClient> client, QUrl url)
{
    try {
        const OutsideHttpClient::Response response =
            co_await client->get(url, QlHtmlRenderer::kMaxImageBytes, QlHtmlRenderer::kImageTimeMs);
        if (response.status < 200 || response.status > 299)
            co_return std::nullopt;
        QImage image;
        // The encoded size decides where the decoding runs: small bodies are decoded in place,
        // which avoids a trip to another thread. The lambda holds its own QByteArray, so the bytes
        // stay alive there.
        if (response.body.size() >= kOffThreadReadBytes) {
            auto decode = [bytes = response.body] { return decodeImage(bytes); };
            image = co_await offThread<QImage>(std::move(decode));
        } else {
            image = decodeImage(response.body);
        }
        if (image.isNull())
            co_return std::nullopt;
        co_return image;
    } catch (...) {
        Log::w(kTag, u"Failed to load an image"_s, std::current_exception());
        co_return std::nullopt;
    }
}

// A page file read and cut into parts, off the UI thread.
struct ReadPage {
    QString html;
    QList<HtmlPart> parts;
};

// Runs on a worker thread, so it touches no renderer state and reports a failed open by throwing,
// which guarded() turns into an empty result. The parts are cut from exactly this text and are
// later read back out of it, so the two must travel together.
ReadPage readPageFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(file.errorString().toStdString());
    ReadPage page;
    page.html = QString::fromUtf8(file.readAll());
    page.parts = splitHtmlPage(page.html);
    return page;
}

// The painted part of a renderer: the renderer's rectangle it covers, in the renderer's coordinates.
class HtmlTile final : public QQuickPaintedItem {
public:
    explicit HtmlTile(QlHtmlRenderer* renderer) : QQuickPaintedItem(renderer), m_renderer(renderer)
    {
        // Hidden until updateTile() has given it a rectangle. The renderer is also its parent, so
        // the plain back pointer stays valid for as long as the tile exists.
        setVisible(false);
        setOpaquePainting(false);
    }

    // The tile's own position and size say which strip of the page to draw, so moving or resizing
    // it must be followed by update().
    void paint(QPainter* painter) override { m_renderer->paintArea(painter, QRectF(position(), size())); }

private:
    QlHtmlRenderer* m_renderer;
};

// The names of the anchors of a laid-out document with the top of the block each stands in.
std::vector<std::pair<QString, qreal>> anchorsOf(const QTextDocument& document)
{
    std::vector<std::pair<QString, qreal>> anchors;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QStringList names = fragment.charFormat().anchorNames();
            // One fragment can carry several names, and each gets its own entry. The top is
            // relative to this document; anchorPosition() adds the top of the part.
            for (const QString& name : names)
                anchors.emplace_back(name, layout->blockBoundingRect(block).top());
        }
    }
    return anchors;
}

} // namespace

HtmlDocument::HtmlDocument(QObject* parent) : QTextDocument(parent) {}

bool HtmlDocument::isAppFile(const QString& path)
{
    // A path that does not exist has no canonical form, so a missing file is reported as not
    // belonging to the app.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    return isInside(canonical, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
           || isInside(canonical, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

// Called by Qt while a document is read or laid out. An invalid QVariant means "no resource",
// which is the answer for style sheets and for files outside the app's folders.
QVariant HtmlDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    if (isWebAddress(name)) {
        // Nothing is stored in the document here, so a later layout asks again and finds the image
        // once the renderer has put it into the shared table.
        if (m_fetched) {
            const auto fetched = m_fetched->constFind(name);
            if (fetched != m_fetched->constEnd())
                return *fetched;
        }
        emit remoteImageWanted(name);
        // An empty answer makes Qt look for the address as a file (dozens of opens per image, per layout):
        // a blank stands in until the image comes, or for good past the page's cap.
        static const QImage blank = [] {
            QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
    // Both file URLs and bare paths without a scheme are taken as paths. Other schemes give an
    // empty path and are refused on the next line.
    const QString path = name.isLocalFile() ? name.toLocalFile() : (name.scheme().isEmpty() ? name.path() : QString());
    if (path.isEmpty() || !isAppFile(path))
        return {};
    QImage image(path);
    if (image.isNull())
        return {};
    return image;
}

QlHtmlRenderer::QlHtmlRenderer(QQuickItem* parent)
    : QQuickItem(parent), m_tile(new HtmlTile(this)), m_client(std::make_shared<OutsideHttpClient>())
{
    m_stepTimer.setSingleShot(true);
    // With an interval of 0 the timer fires on the next turn of the event loop, so input and
    // frames get their turn between two steps.
    m_stepTimer.setInterval(0);
    connect(&m_stepTimer, &QTimer::timeout, this, &QlHtmlRenderer::step);
    m_imageBatchTimer.setSingleShot(true);
    m_imageBatchTimer.setInterval(kImageBatchMs);
    connect(&m_imageBatchTimer, &QTimer::timeout, this, &QlHtmlRenderer::relayoutArrivedImages);
    setImplicitWidth(360);
    // Shows the initial blank page, so the renderer has a page before the first load and keeps one
    // if that load fails.
    show(m_shownHtml, QUrl());
}

QlHtmlRenderer::~QlHtmlRenderer() = default;

HtmlDocument* QlHtmlRenderer::document() const
{
    return m_parts.empty() ? nullptr : m_parts.front().document.get();
}

void QlHtmlRenderer::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    // Before completion QML may still be setting `address` and `html`; waiting for
    // componentComplete() gives one load with both known.
    if (isComponentComplete())
        reload();
}

void QlHtmlRenderer::setHtml(const QString& html)
{
    if (html == m_html)
        return;
    m_html = html;
    emit htmlChanged();
    // An address takes precedence: while one is set, new text is only stored and is shown by a
    // later reload() with an empty address.
    if (isComponentComplete() && m_address.isEmpty())
        reload();
}

void QlHtmlRenderer::setTextColor(const QColor& color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    emit styleChanged();
    // The text colour enters through the paint palette, so a repaint is enough and the measured
    // heights stay valid.
    m_tile->update();
}

void QlHtmlRenderer::setLinkColor(const QColor& color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    // The style sheet applies when a part is read.
    restyle(true);
    emit styleChanged();
}

void QlHtmlRenderer::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    // Documents that are held take the font now; dropped ones receive it in buildPart() when they
    // are read again.
    for (Part& part : m_parts) {
        if (part.document)
            part.document->setDefaultFont(font);
    }
    restyle(false);
    emit styleChanged();
}

void QlHtmlRenderer::componentComplete()
{
    QQuickItem::componentComplete();
    reload();
}

void QlHtmlRenderer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A new width changes where lines break, so every height has to be measured again. A change of
    // height alone affects only which strip is visible.
    if (newGeometry.width() != oldGeometry.width()) {
        for (Part& part : m_parts) {
            if (part.document)
                part.document->setTextWidth(textWidth());
        }
        restyle(false);
        return;
    }
    // This is also reached from inside updateTops(): setImplicitHeight() resizes an item without
    // an explicit height, which calls back here at once.
    updateTile();
}

void QlHtmlRenderer::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // The old window's connection goes first, or its frames would keep calling updateTile()
        // after the item moved to another window. On leaving a scene the new window is null and
        // nothing is connected.
        disconnect(m_frameConnection);
        // Before each frame is drawn: the item may have moved in its window (a view around it scrolled).
        if (value.window)
            m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, this, &QlHtmlRenderer::updateTile);
        updateTile();
    } else if (change == ItemVisibleHasChanged) {
        updateTile();
    }
}

void QlHtmlRenderer::reload()
{
    // Each request takes a new number and its callback compares it on arrival. If request 2 starts
    // while 1 is pending, the late answer to 1 finds 2 here and is not shown.
    const int generation = ++m_generation;
    if (m_address.startsWith(u"http"_s)) {
        setLoading(true);
        spawn(this, guarded(fetchPage(m_client, QUrl(m_address))), [this, generation](std::optional<Loaded> loaded) {
            if (generation == m_generation) {
                // Cleared before show(), which may set the flag again while a long page is being
                // cut.
                setLoading(false);
                if (loaded)
                    show(loaded->html, loaded->base);
                else
                    emit loadFailed();
            }
            emit loadSettled();
        });
        return;
    }
    // A web request still pending will find its number outdated and leave the flag alone, so the
    // newer request clears it here.
    setLoading(false);
    if (!m_address.isEmpty()) {
        if (!HtmlDocument::isAppFile(m_address)) {
            Log::e(kTag, u"Failed to load HTML to render"_s, std::make_exception_ptr(Exception("Not a file of the app")));
            emit loadFailed();
            return;
        }
        if (QFileInfo(m_address).size() >= kOffThreadReadBytes) {
            // A long page is read and cut into parts off the UI thread.
            setLoading(true);
            // Copied because `m_address` may change while the other thread is reading.
            const QString path = m_address;
            auto read = [path] { return readPageFile(path); };
            spawn(this, guarded(offThread<ReadPage>(std::move(read))), [this, generation, path](std::optional<ReadPage> page) {
                if (generation != m_generation)
                    return;
                setLoading(false);
                if (!page) {
                    emit loadFailed();
                    return;
                }
                // The parts are already cut, so show() is bypassed and its bookkeeping is repeated
                // here: the new number outdates cuts and image replies that belong to the page
                // before.
                ++m_showGeneration;
                m_shownHtml = std::move(page->html);
                m_base = QUrl::fromLocalFile(path);
                showParts(std::move(page->parts));
            });
            return;
        }
        QFile file(m_address);
        if (!file.open(QIODevice::ReadOnly)) {
            Log::e(kTag, u"Failed to load HTML to render"_s,
                   std::make_exception_ptr(Exception(file.errorString().toStdString())));
            emit loadFailed();
            return;
        }
        show(QString::fromUtf8(file.readAll()), QUrl::fromLocalFile(m_address));
        return;
    }
    show(m_html, QUrl());
}

void QlHtmlRenderer::show(const QString& html, const QUrl& base)
{
    // Separate from `m_generation`: this one marks the page whose text and images are current, and
    // is checked by pending cuts, image replies and the documents' image signals.
    const int generation = ++m_showGeneration;
    m_shownHtml = html;
    m_base = base;
    if (html.size() < kOffThreadReadBytes) {
        showParts(splitHtmlPage(html));
        return;
    }
    // A long page is cut into parts off the UI thread; the page shown before stays until then.
    setLoading(true);
    auto split = [html] { return splitHtmlPage(html); };
    spawn(this, guarded(offThread<QList<HtmlPart>>(std::move(split))), [this, generation](std::optional<QList<HtmlPart>> parts) {
        if (generation != m_showGeneration)
            return;
        setLoading(false);
        if (parts)
            showParts(std::move(*parts));
        else
            emit loadFailed();
    });
}

// Replaces the page's parts. The list must hold at least one part, because part 0 is measured
// without a check. Documents point at `m_images` itself, which is emptied but never replaced, so
// that pointer stays valid.
void QlHtmlRenderer::showParts(QList<HtmlPart> parts)
{
    m_requestedImages.clear();
    m_imageQueue.clear();
    // Fetches of the earlier page may still be running, but their replies carry an old number and
    // return before lowering the counter, so it can restart at 0.
    m_imagesInFlight = 0;
    m_arrivedImages.clear();
    m_imageBatchTimer.stop();
    m_imageBytes = 0;
    m_images.clear();
    m_parts.clear();
    m_parts.reserve(size_t(parts.size()));
    for (HtmlPart& part : parts) {
        m_parts.emplace_back();
        m_parts.back().source = std::move(part);
    }
    m_measureFrom = 0;
    setLaidOut(false);
    // The first part now (the start of the page, and the whole of a short one); the rest step by step.
    measurePart(0, true);
    // The tops must be computed before updateTile(), which uses them to find the parts under the
    // tile.
    updateTops();
    emit documentChanged();
    updateTile();
    scheduleStep();
}

// Marks every part for measuring again but leaves `hasHeight` set: the old heights serve as
// estimates, so the page keeps roughly its length meanwhile. `rebuild` also drops the documents,
// for changes that take effect only when the HTML is read.
void QlHtmlRenderer::restyle(bool rebuild)
{
    for (Part& part : m_parts) {
        part.measured = false;
        if (rebuild)
            part.document.reset();
    }
    m_measureFrom = 0;
    setLaidOut(false);
    if (!m_parts.empty())
        measurePart(0, true);
    updateTops();
    updateTile();
    scheduleStep();
}

qreal QlHtmlRenderer::textWidth() const
{
    // -1 tells QTextDocument not to wrap, which stands in until the item has a width.
    return width() > 0 ? width() : -1;
}

std::unique_ptr<HtmlDocument> QlHtmlRenderer::buildPart(size_t index)
{
    auto document = std::make_unique<HtmlDocument>();
    // Images, style sheet, font, base address and the signal connection are set before setHtml():
    // the style sheet affects only HTML read after it, and image requests need the base address
    // and a listener.
    document->setFetchedImages(&m_images);
    document->setDefaultStyleSheet(u"a { color: "_s + m_linkColor.name() + u"; }"_s);
    document->setDefaultFont(m_font);
    document->setBaseUrl(m_base);
    connect(document.get(), &HtmlDocument::remoteImageWanted, this,
            [this, index, generation = m_showGeneration](const QUrl& url) {
                // The signal is emitted from inside reading or layout, and `index` means something
                // only for the page this document was built for, so both are checked before the
                // part is touched.
                if (generation != m_showGeneration || index >= m_parts.size())
                    return;
                m_parts[index].images.insert(url);
                // Laying out a part far from the window only notes its images: they are fetched when it comes near.
                if (isNearWindow(index))
                    fetchImage(url);
            });
    document->setHtml(withAnchorsInBlocks(htmlOfPart(m_shownHtml, m_parts[index].source)));
    // The parts join without the padding between them.
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    // setMargin() sets all four sides, so it has to come before the exceptions. With three parts,
    // the top and bottom margins are 8 and 0, then 0 and 0, then 0 and 8; the sides stay 8
    // throughout.
    frame.setMargin(kPadding);
    if (index > 0)
        frame.setTopMargin(0);
    if (index + 1 < m_parts.size())
        frame.setBottomMargin(0);
    document->rootFrame()->setFrameFormat(frame);
    document->setTextWidth(textWidth());
    return document;
}

void QlHtmlRenderer::measurePart(size_t index, bool keep)
{
    Part& part = m_parts[index];
    m_largestStepChars = std::max(m_largestStepChars, part.source.opening.size() + part.source.length);
    if (!part.document)
        part.document = buildPart(index);
    // Lays the part out, which also asks for its images.
    part.height = part.document->size().height();
    // Needs the layout that size() has just forced, since anchor positions are read from laid-out
    // blocks.
    part.anchors = anchorsOf(*part.document);
    part.hasHeight = true;
    part.measured = true;
    // Height, anchors and image addresses survive in the part, so its document can go. This is
    // what lets a long page be measured without holding all of it. Part 0 is exempt because
    // document() hands it out.
    if (!keep && index > 0)
        part.document.reset();
}

void QlHtmlRenderer::updateTops()
{
    // A part not measured yet counts as tall as it was, or as the measured parts' height per character.
    qreal measuredHeight = 0;
    qsizetype measuredChars = 0;
    for (const Part& part : m_parts) {
        if (part.hasHeight) {
            measuredHeight += part.height;
            measuredChars += part.source.length;
        }
    }
    // With parts of 1000, 1000 and 3000 characters, the first two measured at 400 and 600, this is
    // 1000 / 2000 = 0.5. The third is then estimated at 1500, giving the tops 0, 400, 1000 and the
    // page height 2500.
    const qreal perChar = measuredChars > 0 ? measuredHeight / qreal(measuredChars) : 0;
    m_tops.assign(m_parts.size() + 1, 0);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts[i];
        m_tops[i + 1] = m_tops[i] + (part.hasHeight ? part.height : perChar * qreal(part.source.length));
    }
    // Last on purpose: it can call geometryChange() and updateTile() at once, and those need the
    // finished tops.
    setImplicitHeight(m_tops.back());
}

std::pair<size_t, size_t> QlHtmlRenderer::partsBetween(qreal top, qreal bottom) const
{
    // The size check covers the moment in showParts() when new parts are in place but their tops
    // are not yet computed; the empty range keeps callers from using mismatched positions.
    if (m_parts.empty() || m_tops.size() != m_parts.size() + 1 || bottom < top)
        return {0, 0};
    // The parts from the one holding `top` to the one holding `bottom`, as [first, last).
    const auto first = std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, top);
    const auto last = std::lower_bound(m_tops.cbegin(), m_tops.cend() - 1, bottom);
    const size_t from = size_t(std::max<qsizetype>(0, (first - m_tops.cbegin()) - 1));
    // Keeps at least one part when both ends are equal, as in linkAt(). For y = 400 in the same
    // example the searches give 1 and 1, and this makes the range [1, 2).
    const size_t to = std::max(from + 1, size_t(last - m_tops.cbegin()));
    return {from, std::min(to, m_parts.size())};
}

void QlHtmlRenderer::scheduleStep()
{
    if (!m_stepTimer.isActive())
        m_stepTimer.start();
}

// Measures at most one part per call and then schedules itself again, which bounds the work
// between two events. The chain ends when nothing is left to do, and it is started again by
// scheduleStep().
void QlHtmlRenderer::step()
{
    if (m_parts.empty())
        return;
    // The parts that should be painted first, then the first part not measured at this width.
    std::optional<size_t> next;
    bool shown = false;
    if (m_tile->isVisible()) {
        const auto [from, to] = partsBetween(m_tile->y(), m_tile->y() + m_tile->height());
        for (size_t i = from; i < to && !next; ++i) {
            // A part scrolled away keeps `measured` but loses its document, so both are tested:
            // this is where such a part is read again when it returns.
            if (!m_parts[i].document || !m_parts[i].measured) {
                next = i;
                shown = true;
            }
        }
    }
    // The index moves only past measured parts, so the finished ones are not scanned again on each
    // step.
    while (!next && m_measureFrom < m_parts.size()) {
        if (!m_parts[m_measureFrom].measured)
            next = m_measureFrom;
        else
            ++m_measureFrom;
    }
    if (!next) {
        setLaidOut(true);
        return;
    }
    // Taken before measuring, from the old tops. A part starting above the tile's end can push the
    // painted text up or down when its real height replaces the estimate, so the tile must be
    // repainted.
    const bool aboveTile = m_tile->isVisible() && m_tops[*next] < m_tile->y() + m_tile->height();
    measurePart(*next, shown);
    updateTops();
    if (shown || aboveTile)
        m_tile->update();
    updateTile();
    fetchNearImages();
    scheduleStep();
}

void QlHtmlRenderer::updateTile()
{
    QQuickWindow* shownIn = window();
    if (!shownIn || !isVisible() || width() <= 0 || height() <= 0 || m_parts.empty()) {
        m_tile->setVisible(false);
        return;
    }
    // The item's rectangle inside its window; the tile covers it and half a window above and below.
    const QRectF seen = mapRectFromScene(QRectF(0, 0, shownIn->width(), shownIn->height()));
    const qreal top = std::max<qreal>(0, seen.top());
    const qreal bottom = std::min(height(), seen.bottom());
    if (bottom <= top) {
        m_tile->setVisible(false);
        return;
    }
    // This runs before every frame, so the tile stays as it is while it still covers the visible
    // strip. In a 600 high window showing 1000 to 1600 of a long page, the tile spans 700 to 1900;
    // scrolling down changes nothing until the strip ends beyond 1900.
    const bool covered =
        m_tile->isVisible() && m_tile->width() == width() && top >= m_tile->y() && bottom <= m_tile->y() + m_tile->height();
    if (!covered) {
        const qreal margin = shownIn->height() / 2.0;
        const qreal tileTop = std::max<qreal>(0, top - margin);
        const qreal tileBottom = std::min(height(), bottom + margin);
        m_tile->setPosition(QPointF(0, tileTop));
        m_tile->setSize(QSizeF(width(), tileBottom - tileTop));
        m_tile->setVisible(true);
        m_tile->update();
        // Only the parts near the tile keep their documents; the others are read again when they come near.
        const auto [from, to] = partsBetween(tileTop, tileBottom);
        // Starts at 1 because the first part's document is always held.
        for (size_t i = 1; i < m_parts.size(); ++i) {
            if ((i < from || i >= to) && m_parts[i].document)
                m_parts[i].document.reset();
        }
        // One missing part is enough to start the timer; step() then finds the remaining ones by
        // itself.
        for (size_t i = from; i < to; ++i) {
            if (!m_parts[i].document || !m_parts[i].measured) {
                scheduleStep();
                break;
            }
        }
        fetchNearImages();
    }
}

bool QlHtmlRenderer::isNearWindow(size_t index) const
{
    // Without a tile the first part alone counts, the same choice fetchNearImages() makes.
    if (!m_tile->isVisible())
        return index == 0;
    const auto [from, to] = partsBetween(m_tile->y(), m_tile->y() + m_tile->height());
    return index >= from && index < to;
}

void QlHtmlRenderer::fetchNearImages()
{
    if (m_parts.empty() || qsizetype(m_requestedImages.size()) >= kMaxImages)
        return;
    const auto [from, to] =
        m_tile->isVisible() ? partsBetween(m_tile->y(), m_tile->y() + m_tile->height()) : std::pair<size_t, size_t> {0, 1};
    for (size_t i = from; i < to; ++i) {
        // Repeats cost nothing: fetchImage() ignores an address already asked for on this page.
        for (const QUrl& url : m_parts[i].images)
            fetchImage(url);
    }
}

QRectF QlHtmlRenderer::paintedRect() const
{
    return m_tile->isVisible() ? QRectF(m_tile->position(), m_tile->size()) : QRectF();
}

qsizetype QlHtmlRenderer::heldChars() const
{
    qsizetype chars = 0;
    for (const Part& part : m_parts) {
        if (part.document)
            chars += part.source.opening.size() + part.source.length;
    }
    return chars;
}

void QlHtmlRenderer::paintArea(QPainter* painter, const QRectF& area) const
{
    QAbstractTextDocumentLayout::PaintContext context;
    // The link colour is given here and in the style sheet of buildPart(), whereas the text colour
    // is given only here.
    context.palette.setColor(QPalette::Text, m_textColor);
    context.palette.setColor(QPalette::Link, m_linkColor);
    const auto [from, to] = partsBetween(area.top(), area.bottom());
    for (size_t i = from; i < to; ++i) {
        const Part& part = m_parts[i];
        // A part not laid out at this width would be laid out while painting: it waits for its step.
        if (!part.document || !part.measured)
            continue;
        painter->save();
        // Moves from tile to part coordinates. For a part at 1000 and an area from 700 to 1900,
        // the painter moves down 300 and the clip runs from -300 to 900 in the part, so the text
        // outside the strip can be skipped.
        painter->translate(0, m_tops[i] - area.top());
        context.clip = QRectF(0, area.top() - m_tops[i], area.width(), area.height());
        part.document->documentLayout()->draw(painter, context);
        painter->restore();
    }
}

void QlHtmlRenderer::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void QlHtmlRenderer::setLaidOut(bool laidOut)
{
    if (laidOut == m_laidOut)
        return;
    m_laidOut = laidOut;
    emit laidOutChanged();
}

void QlHtmlRenderer::fetchImage(const QUrl& url)
{
    // The limit is tested first, so an address past it is not recorded. A recorded address stays
    // recorded even if its fetch fails, so it is not tried again until another page is shown.
    if (qsizetype(m_requestedImages.size()) >= kMaxImages || !m_requestedImages.insert(url).second)
        return;
    m_imageQueue.push_back(url);
    startImageFetches();
}

void QlHtmlRenderer::startImageFetches()
{
    while (m_imagesInFlight < kImagesAtOnce && !m_imageQueue.empty()) {
        // Copied, not referenced, because the erase on the next line destroys the element.
        const QUrl url = m_imageQueue.front();
        m_imageQueue.erase(m_imageQueue.begin());
        ++m_imagesInFlight;
        const int generation = m_showGeneration;
        spawn(this, fetchImageData(m_client, url), [this, generation, url](std::optional<QImage> image) {
            if (generation != m_showGeneration)
                return;
            --m_imagesInFlight;
            // Comes before the result is examined, so a failed or oversized image still frees its
            // place for the next one in the queue.
            startImageFetches();
            // Counts decoded bytes, not downloaded ones. A 2048 x 2048 image with 4 bytes per
            // pixel takes 16 MiB, so eight fill the budget and a ninth is dropped, leaving its
            // blank in place.
            if (!image || m_imageBytes + image->sizeInBytes() > kImageBudgetBytes)
                return;
            m_imageBytes += image->sizeInBytes();
            m_images.insert(url, *image);
            m_arrivedImages.insert(url);
            // A running timer is not restarted, so a steady stream of images cannot keep
            // postponing the batch.
            if (!m_imageBatchTimer.isActive())
                m_imageBatchTimer.start();
        });
    }
}

void QlHtmlRenderer::relayoutArrivedImages()
{
    // The parts that show an image that came since the last batch are laid out again, once each.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        Part& part = m_parts[i];
        const bool shows = std::any_of(m_arrivedImages.cbegin(), m_arrivedImages.cend(),
                                       [&part](const QUrl& url) { return part.images.count(url) > 0; });
        if (!shows)
            continue;
        // A held document must be told to lay itself out again, or it would keep the size of the
        // blank. A dropped one picks the image up when it is next read.
        if (part.document)
            part.document->markContentsDirty(0, part.document->characterCount());
        part.measured = false;
        ++m_imageRelayouts;
        // Restores the rule that no part before this index waits: if measuring had reached part 12
        // and part 3 shows a new image, it goes back to 3.
        m_measureFrom = std::min(m_measureFrom, i);
        setLaidOut(false);
    }
    m_arrivedImages.clear();
    scheduleStep();
}

QString QlHtmlRenderer::linkAt(qreal x, qreal y) const
{
    const auto [from, to] = partsBetween(y, y);
    if (from >= to)
        return {};
    const Part& part = m_parts[from];
    // Asking a part that is not laid out would force its layout during a pointer event, so it
    // reports no link until its step has run.
    if (!part.document || !part.measured)
        return {};
    return part.document->documentLayout()->anchorAt(QPointF(x, y - m_tops[from]));
}

qreal QlHtmlRenderer::anchorPosition(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    // The first match in page order wins. A part at 1000 with the anchor 40 below its top gives
    // 1040. While parts before it are only estimated, the result can still shift as they are
    // measured.
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (!m_parts[i].measured)
            continue;
        for (const auto& [anchor, top] : m_parts[i].anchors) {
            if (anchor == name)
                return m_tops[i] + top;
        }
    }
    return -1;
}

void QlHtmlRenderer::activateLink(const QString& href)
{
    // Handled before the address is resolved, since resolving would turn "#x" into a full address
    // of the page. An anchor not found leaves the view where it is.
    if (href.startsWith(u'#')) {
        const qreal y = anchorPosition(href.mid(1));
        if (y >= 0)
            emit scrollRequested(y);
        return;
    }
    // Relative links are completed first, so the check below sees the scheme that would really be
    // opened.
    const QUrl url = m_base.resolved(QUrl(href));
    if (!isAllowedExternalUrl(url)) {
        Log::w(kTag, u"Refused to open a link with the scheme \""_s + url.scheme() + u"\""_s);
        return;
    }
    if (!UrlLauncher::instance().launch(url)) {
        Log::w(kTag, u"No application opened the link"_s);
        tellLinkNotOpened(url);
    }
}

} // namespace ql::ui
