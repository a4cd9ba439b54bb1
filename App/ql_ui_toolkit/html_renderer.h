#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextDocument>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <set>

namespace ql::ui {

class OutsideHttpClient;

/// The rich-text document of `QlHtmlRenderer`. It loads no resource by itself: images come only from an
/// address the renderer fetched without credentials, or from a file inside the app's own folders;
/// style sheets and every other resource are never loaded.
class HtmlDocument : public QTextDocument {
    Q_OBJECT

public:
    explicit HtmlDocument(QObject* parent = nullptr);

    /// The app's own folders whose files may be shown (the application-support and cache folders).
    static bool isAppFile(const QString& path);

Q_SIGNALS:
    /// An image at an http or https address is wanted; the renderer fetches it and adds it.
    void remoteImageWanted(const QUrl& url);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

/// Shows an HTML page given as text, as a file of the app or as a web address, with Qt's rich-text
/// engine, in one column with 8 of padding. Web pages and their images are fetched with a client that
/// carries no credentials. Only the latest request's document is shown: a slower earlier one that
/// arrives later is dropped, as is anything that arrives after the item is gone. A failed load is logged
/// and leaves the document shown before. Links: "#name" asks the view to scroll to that anchor
/// (`scrollRequested`); http, https, mailto and tel links go to the desktop's URL launcher; any other
/// link is refused and logged.
class QlHtmlRenderer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString html READ html WRITE setHtml NOTIFY htmlChanged)
    Q_PROPERTY(QString shownHtml READ shownHtml NOTIFY documentChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY styleChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY styleChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY styleChanged)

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
    QFont font() const { return m_document->defaultFont(); }
    void setFont(const QFont& font);

    HtmlDocument* document() const { return m_document; }

    /// The link under a point of the item, or empty text.
    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;
    /// The top of the anchor `name` in item coordinates, or -1 when the document has none.
    Q_INVOKABLE qreal anchorPosition(const QString& name) const;
    /// A tap on a link (see the class comment).
    Q_INVOKABLE void activateLink(const QString& href);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void addressChanged();
    void htmlChanged();
    void documentChanged();
    void loadingChanged();
    void styleChanged();
    /// The view should scroll so that `y` (item coordinates) is at its top.
    void scrollRequested(qreal y);
    /// A web page's fetch ended: its document is shown, or dropped when a newer one was asked for.
    void loadSettled();
    /// The page or file asked for could not be read; the document shown before stays.
    void loadFailed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void reload();
    void show(const QString& html, const QUrl& base);
    void setLoading(bool loading);
    void fetchImage(const QUrl& url);
    void relayout();

    QString m_address;
    QString m_html;
    QString m_shownHtml = QStringLiteral("<html></html>");
    QUrl m_base;
    bool m_loading = false;
    int m_generation = 0;
    QColor m_textColor = Qt::black;
    QColor m_linkColor = Qt::blue;
    HtmlDocument* m_document;
    std::shared_ptr<OutsideHttpClient> m_client;
    std::set<QUrl> m_requestedImages;
};

} // namespace ql::ui
