#include "ql_ui_toolkit/html_renderer.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/outside_http_client.h"
#include "ql_ui_toolkit/url_launcher.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace ql::ui {

namespace {

const QString kTag = u"QlHtmlRenderer"_s;

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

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

QCoro::Task<Loaded> fetchPage(std::shared_ptr<OutsideHttpClient> client, QUrl url)
{
    // Any status shows its body: an error page is still the server's answer.
    const OutsideHttpClient::Response response = co_await client->get(url);
    co_return Loaded {QString::fromUtf8(response.body), url};
}

QCoro::Task<std::optional<Loaded>> guarded(QCoro::Task<Loaded> task)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        Log::e(kTag, u"Failed to load HTML to render"_s, std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QImage>> fetchImageData(std::shared_ptr<OutsideHttpClient> client, QUrl url)
{
    try {
        const OutsideHttpClient::Response response = co_await client->get(url);
        if (response.status < 200 || response.status > 299)
            co_return std::nullopt;
        QImage image;
        if (!image.loadFromData(response.body))
            co_return std::nullopt;
        co_return image;
    } catch (...) {
        Log::w(kTag, u"Failed to load an image"_s, std::current_exception());
        co_return std::nullopt;
    }
}

} // namespace

HtmlDocument::HtmlDocument(QObject* parent) : QTextDocument(parent) {}

bool HtmlDocument::isAppFile(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    return isInside(canonical, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
           || isInside(canonical, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QVariant HtmlDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    if (isWebAddress(name)) {
        emit remoteImageWanted(name);
        return {};
    }
    const QString path = name.isLocalFile() ? name.toLocalFile() : (name.scheme().isEmpty() ? name.path() : QString());
    if (path.isEmpty() || !isAppFile(path))
        return {};
    QImage image(path);
    if (image.isNull())
        return {};
    return image;
}

QlHtmlRenderer::QlHtmlRenderer(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_document(new HtmlDocument(this)), m_client(std::make_shared<OutsideHttpClient>())
{
    m_document->setDocumentMargin(kPadding);
    m_document->setDefaultStyleSheet(u"a { color: "_s + m_linkColor.name() + u"; }"_s);
    m_document->setHtml(m_shownHtml);
    connect(m_document, &HtmlDocument::remoteImageWanted, this, &QlHtmlRenderer::fetchImage);
    connect(m_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this](const QSizeF& size) {
        setImplicitHeight(size.height());
        update();
    });
    setImplicitWidth(360);
}

QlHtmlRenderer::~QlHtmlRenderer() = default;

void QlHtmlRenderer::setAddress(const QString& address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    if (isComponentComplete())
        reload();
}

void QlHtmlRenderer::setHtml(const QString& html)
{
    if (html == m_html)
        return;
    m_html = html;
    emit htmlChanged();
    if (isComponentComplete() && m_address.isEmpty())
        reload();
}

void QlHtmlRenderer::setTextColor(const QColor& color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    emit styleChanged();
    update();
}

void QlHtmlRenderer::setLinkColor(const QColor& color)
{
    if (color == m_linkColor)
        return;
    m_linkColor = color;
    m_document->setDefaultStyleSheet(u"a { color: "_s + color.name() + u"; }"_s);
    // The style sheet applies when the document is read.
    show(m_shownHtml, m_base);
    emit styleChanged();
}

void QlHtmlRenderer::setFont(const QFont& font)
{
    if (font == m_document->defaultFont())
        return;
    m_document->setDefaultFont(font);
    emit styleChanged();
    update();
}

void QlHtmlRenderer::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    reload();
}

void QlHtmlRenderer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        m_document->setTextWidth(newGeometry.width());
}

void QlHtmlRenderer::reload()
{
    const int generation = ++m_generation;
    if (m_address.startsWith(u"http"_s)) {
        setLoading(true);
        spawn(this, guarded(fetchPage(m_client, QUrl(m_address))), [this, generation](std::optional<Loaded> loaded) {
            if (generation == m_generation) {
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
    setLoading(false);
    if (!m_address.isEmpty()) {
        QFile file(m_address);
        if (!HtmlDocument::isAppFile(m_address)) {
            Log::e(kTag, u"Failed to load HTML to render"_s, std::make_exception_ptr(Exception("Not a file of the app")));
            emit loadFailed();
            return;
        }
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
    m_shownHtml = html;
    m_base = base;
    m_requestedImages.clear();
    m_document->clear();
    m_document->setBaseUrl(base);
    m_document->setHtml(withAnchorsInBlocks(html));
    // Lays the document out now, which also asks for its images.
    setImplicitHeight(m_document->size().height());
    emit documentChanged();
    update();
}

void QlHtmlRenderer::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void QlHtmlRenderer::fetchImage(const QUrl& url)
{
    if (!m_requestedImages.insert(url).second)
        return;
    const int generation = m_generation;
    spawn(this, fetchImageData(m_client, url), [this, generation, url](std::optional<QImage> image) {
        if (generation != m_generation || !image)
            return;
        m_document->addResource(QTextDocument::ImageResource, url, *image);
        relayout();
    });
}

void QlHtmlRenderer::relayout()
{
    m_document->markContentsDirty(0, m_document->characterCount());
    update();
}

QString QlHtmlRenderer::linkAt(qreal x, qreal y) const
{
    return m_document->documentLayout()->anchorAt(QPointF(x, y));
}

qreal QlHtmlRenderer::anchorPosition(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    QAbstractTextDocumentLayout* layout = m_document->documentLayout();
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorNames().contains(name))
                return layout->blockBoundingRect(block).top();
        }
    }
    return -1;
}

void QlHtmlRenderer::activateLink(const QString& href)
{
    if (href.startsWith(u'#')) {
        const qreal y = anchorPosition(href.mid(1));
        if (y >= 0)
            emit scrollRequested(y);
        return;
    }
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

void QlHtmlRenderer::paint(QPainter* painter)
{
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_textColor);
    context.palette.setColor(QPalette::Link, m_linkColor);
    context.clip = boundingRect();
    m_document->documentLayout()->draw(painter, context);
}

} // namespace ql::ui
