#pragma once

#include "ql_ui_toolkit/html_parts.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <set>
#include <vector>

namespace ql::ui {

class OutsideHttpClient;

/// The rich-text document of one part of a `QlHtmlRenderer` page. It loads no resource by itself: images
/// come only from an address the renderer fetched without credentials, or from a file inside the app's own
/// folders; style sheets and every other resource are never loaded.
class HtmlDocument : public QTextDocument {
    Q_OBJECT

public:
    explicit HtmlDocument(QObject* parent = nullptr);

    /// The app's own folders whose files may be shown (the application-support and cache folders).
    static bool isAppFile(const QString& path);

    /// The images the renderer fetched, by address (held by the renderer, which outlives its documents).
    void setFetchedImages(const QHash<QUrl, QImage>* images) { m_fetched = images; }

Q_SIGNALS:
    /// An image at an http or https address is wanted; the renderer fetches it and adds it.
    void remoteImageWanted(const QUrl& url);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const QHash<QUrl, QImage>* m_fetched = nullptr;
};

/// Shows an HTML page given as text, as a file of the app or as a web address, with Qt's rich-text
/// engine, in one column with 8 of padding. Web pages and their images are fetched with a client that
/// carries no credentials. Only the latest request's document is shown: a slower earlier one that
/// arrives later is dropped, as is anything that arrives after the item is gone. A failed load is logged
/// and leaves the document shown before. Links: "#name" asks the view to scroll to that anchor
/// (`scrollRequested`); http, https, mailto and tel links go to the desktop's URL launcher; any other
/// link is refused and logged.
///
/// A page of any length keeps the window answering and its memory bounded: it is cut into parts
/// (`splitHtmlPage`, off the UI thread for a long page) that are read and laid out one per step of the
/// event loop, and only the parts on screen keep their documents. The item is as tall as the whole page,
/// but only the part of it inside the window, with half a window above and below, is painted.
class QlHtmlRenderer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(QString shownHtml READ shownHtml NOTIFY documentChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY styleChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(bool laidOut READ laidOut NOTIFY laidOutChanged)

public:
    static constexpr qreal kPadding = 8;

    explicit QlHtmlRenderer(QQuickItem* parent = nullptr);
    ~QlHtmlRenderer() override;

    QString address() const { return m_address; }
    void setAddress(const QString& address);
    QString html() const { return m_html; }
    void setHtml(const QString& html);
    QString shownHtml() const { return m_shownHtml; }
    bool loading() const { return m_loading; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor& color);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    /// Every part of the page is laid out at the item's width (its height is the page's).
    bool laidOut() const { return m_laidOut; }

    /// The document of the page's first part (the whole page when it is short), which is always held.
    HtmlDocument* document() const;

    /// How the page is held: its parts, the page text of the parts held as documents, the most page text one
    /// step on the UI thread read or laid out, and the rectangle of the item that is painted (empty when
    /// nothing is).
    qsizetype partCount() const { return qsizetype(m_parts.size()); }
    qsizetype heldChars() const;
    qsizetype largestStepChars() const { return m_largestStepChars; }
    QRectF paintedRect() const;

    /// Remote images of a page: at most `kMaxImages` distinct addresses are fetched, only those of parts near the
    /// window (the first part without one), `kImagesAtOnce` at a time, each stopped past `kMaxImageBytes` or
    /// `kImageTimeMs` and shown at most `kMaxImageSide` pixels wide and high; images held by a page take at most
    /// `kImageBudgetBytes` together. Arriving images are laid out in batches, `kImageBatchMs` apart.
    static constexpr qsizetype kMaxImages = 200;
    static constexpr int kImagesAtOnce = 4;
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr int kImageTimeMs = 20000;
    static constexpr int kMaxImageSide = 2048;
    static constexpr qint64 kImageBudgetBytes = 128 * 1024 * 1024;
    static constexpr int kImageBatchMs = 200;

    /// The remote images asked of the network for the page shown, and the bytes of those it holds.
    qsizetype requestedImageCount() const { return qsizetype(m_requestedImages.size()); }
    qint64 heldImageBytes() const { return m_imageBytes; }
    /// The layouts the arriving images caused, one per batch that reached a part.
    int imageRelayouts() const { return m_imageRelayouts; }

    /// The link under a point of the item, or empty text.
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;
    /// The top of the anchor `name` in item coordinates, or -1 when the document has none (or the part
    /// holding it is not laid out yet).
    Q_INVOKABLE qreal anchorPosition(const QString& name) const;
    /// A tap on a link (see the class comment).
    Q_INVOKABLE void activateLink(const QString& href);

    /// Paints the page's rectangle `area` (item coordinates) with its top at the painter's origin.
    void paintArea(QPainter* painter, const QRectF& area) const;

Q_SIGNALS:
    void addressChanged();
    void htmlChanged();
    void documentChanged();
    void loadingChanged();
    void styleChanged();
    void laidOutChanged();
    /// The view should scroll so that `y` (item coordinates) is at its top.
    void scrollRequested(qreal y);
    /// A web page's fetch ended: its document is shown, or dropped when a newer one was asked for.
    void loadSettled();
    /// The page or file asked for could not be read; the document shown before stays.
    void loadFailed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    struct Part {
        HtmlPart source;
        qreal height = 0;
        bool hasHeight = false; ///< `height` was measured, at this width or an earlier one
        bool measured = false;  ///< `height` is the part's at the current width and style
        std::unique_ptr<HtmlDocument> document;
        std::vector<std::pair<QString, qreal>> anchors;
        std::set<QUrl> images;
    };

    void reload();
    void show(const QString& html, const QUrl& base);
    void showParts(QList<HtmlPart> parts);
    void setLoading(bool loading);
    void fetchImage(const QUrl& url);
    void fetchNearImages();
    void startImageFetches();
    void relayoutArrivedImages();
    bool isNearWindow(size_t index) const;
    std::unique_ptr<HtmlDocument> buildPart(size_t index);
    void measurePart(size_t index, bool keep);
    void restyle(bool rebuild);
    void updateTops();
    void step();
    void scheduleStep();
    void updateTile();
    void setLaidOut(bool laidOut);
    std::pair<size_t, size_t> partsBetween(qreal top, qreal bottom) const;
    qreal textWidth() const;

    QString m_address;
    QString m_html;
    QString m_shownHtml = QStringLiteral("<html></html>");
    QUrl m_base;
    bool m_loading = false;
    int m_generation = 0;
    int m_showGeneration = 0;
    QColor m_textColor = Qt::black;
    QColor m_linkColor = Qt::blue;
    QFont m_font;
    std::vector<Part> m_parts;
    std::vector<qreal> m_tops; ///< the top of each part, and the page's height last
    size_t m_measureFrom = 0;  ///< no part before this one waits to be measured
    bool m_laidOut = false;
    qsizetype m_largestStepChars = 0;
    QTimer m_stepTimer;
    QQuickPaintedItem* m_tile = nullptr;
    QMetaObject::Connection m_frameConnection;
    std::shared_ptr<OutsideHttpClient> m_client;
    std::set<QUrl> m_requestedImages;
    std::vector<QUrl> m_imageQueue;
    int m_imagesInFlight = 0;
    std::set<QUrl> m_arrivedImages;
    QTimer m_imageBatchTimer;
    int m_imageRelayouts = 0;
    qint64 m_imageBytes = 0;
    QHash<QUrl, QImage> m_images;
};

} // namespace ql::ui
