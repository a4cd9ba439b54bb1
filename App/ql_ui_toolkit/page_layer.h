#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// A popup that belongs to the page it was made on (set `QLPageLayer.enabled: true` on the popup, or on a
/// dialog of Qt Quick Dialogs): while that page is not the one in front, because another page came in front
/// of it (the SOS page, the emergency window, a journey's PIN page), the open popup steps aside (closes,
/// keeping what it holds and the control that opened it) and opens again as soon as the page is in front
/// again. The page is the item the popup was made in; a popup made at the window's root names the item it
/// was opened from (`openedFrom`) and belongs to the page of the stack that item stands on, through the
/// popups it may stand in, and closes for good when that page goes. A popup that stands on no page (made
/// at the window's root, or opened from an item of none) belongs to the page in front of the window's stack
/// when it opens; when that page goes it waits for the stack's first page.
class PageLayerAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool steppedAside READ steppedAside NOTIFY steppedAsideChanged)
    Q_PROPERTY(QQuickItem* openedFrom READ openedFrom WRITE setOpenedFrom NOTIFY openedFromChanged)

public:
    explicit PageLayerAttached(QObject* popup);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QQuickItem* openedFrom() const { return m_openedFrom; }
    void setOpenedFrom(QQuickItem* item);
    /// Closed for its page's sake, to open again when the page shows.
    bool steppedAside() const { return m_aside; }
    /// Opening again after it stepped aside.
    bool comingBack() const { return m_comingBack; }

Q_SIGNALS:
    void enabledChanged();
    void steppedAsideChanged();
    void openedFromChanged();

private Q_SLOTS:
    void popupVisibility();
    void pageVisibility();
    void closed();
    void hidden();

private:
    void follow(QQuickItem* page, QQuickItem* entry, bool ofWindow);
    void setAside(bool aside);
    void pageGone();
    bool pageInFront() const;

    bool m_enabled = false;
    bool m_connected = false;
    bool m_aside = false;
    bool m_comingBack = false;
    // Stands on no page: it goes with the page in front of the window's stack when it opened.
    bool m_ofWindow = false;
    // The item whose visibility tells whether its page shows, and the stack's entry it stands on.
    QPointer<QQuickItem> m_page;
    QPointer<QQuickItem> m_entry;
    QPointer<QQuickItem> m_stack;
    QPointer<QQuickItem> m_openedFrom;
};

class PageLayer : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QLPageLayer)
    QML_UNCREATABLE("Attached properties only")
    QML_ATTACHED(PageLayerAttached)

public:
    static PageLayerAttached* qmlAttachedProperties(QObject* object) { return new PageLayerAttached(object); }
    /// The page in front of `window`'s page stack (its outermost stack view); null without one.
    static QQuickItem* frontPage(const QQuickWindow* window);
};

} // namespace ql::ui
