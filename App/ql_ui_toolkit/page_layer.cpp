#include "ql_ui_toolkit/page_layer.h"

#include "ql_ui_toolkit/focus_in_view.h"

#include <QQuickWindow>
#include <QtQml/qqml.h>

namespace ql::ui {

PageLayerAttached::PageLayerAttached(QObject* popup) : QObject(popup) {}

void PageLayerAttached::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled && !m_connected) {
        m_connected = true;
        connect(parent(), SIGNAL(visibleChanged()), this, SLOT(popupVisibility()));
        // A dialog of Qt Quick Dialogs has no `closed`: it is closed once it is no longer visible.
        if (parent()->metaObject()->indexOfSignal("closed()") >= 0)
            connect(parent(), SIGNAL(closed()), this, SLOT(closed()));
        else
            connect(parent(), SIGNAL(visibleChanged()), this, SLOT(hidden()));
        popupVisibility();
    }
    if (!enabled)
        setAside(false);
    emit enabledChanged();
}

void PageLayerAttached::setOpenedFrom(QQuickItem* item)
{
    if (m_openedFrom == item)
        return;
    m_openedFrom = item;
    emit openedFromChanged();
}

namespace {

bool isStack(const QObject* item)
{
    return item->inherits("QQuickStackView");
}

/// The item a popup was made in (its object parent), else the item it is shown over.
QQuickItem* madeIn(const QObject* popup)
{
    for (QObject* at = popup->parent(); at; at = at->parent())
        if (auto* item = qobject_cast<QQuickItem*>(at))
            return item;
    return popup->property("parent").value<QQuickItem*>();
}

/// The page `item` stands on: the innermost stack entry around it, through the popups it stands in to
/// where each was made or opened from; none when it stands on no stack.
QQuickItem* pageAround(QQuickItem* item)
{
    // A popup opened from inside another could name a ring of them: the walk gives up after a while.
    for (int hops = 0; item && hops < 256; ++hops) {
        if (item->inherits("QQuickPopupItem")) {
            const QObject* popup = item->parent();
            if (!popup)
                return nullptr;
            const auto* layer = qobject_cast<PageLayerAttached*>(qmlAttachedPropertiesObject<PageLayer>(popup, false));
            item = layer && layer->openedFrom() ? layer->openedFrom() : madeIn(popup);
            continue;
        }
        QQuickItem* up = item->parentItem();
        if (up && isStack(up))
            return item;
        item = up;
    }
    return nullptr;
}

/// The window's page stack: the outermost stack view of its content (the pages' own stacks lie inside it).
QQuickItem* windowStack(const QQuickWindow* window)
{
    QList<QQuickItem*> level {window ? window->contentItem() : nullptr};
    for (int depth = 0; depth < 64 && !level.isEmpty(); ++depth) {
        QList<QQuickItem*> next;
        for (QQuickItem* item : std::as_const(level)) {
            if (!item)
                continue;
            if (isStack(item))
                return item;
            // The overlay holds the popups, never the pages.
            if (!item->inherits("QQuickOverlay"))
                next << item->childItems();
        }
        level = next;
    }
    return nullptr;
}

QQuickItem* frontOf(const QQuickItem* stack)
{
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

QQuickItem* firstOf(QQuickItem* stack)
{
    QQuickItem* first = nullptr;
    if (stack)
        QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
    return first;
}

/// The item inside `page` its own code gave the focus (its focus flag set) before it could have the
/// keyboard; null without one.
QQuickItem* focusedWithin(QQuickItem* page)
{
    for (QQuickItem* child : page->childItems()) {
        if (!child->isVisible() || !child->isEnabled())
            continue;
        if (child->hasFocus() && !child->isFocusScope())
            return child;
        if (QQuickItem* inner = focusedWithin(child))
            return inner;
    }
    return nullptr;
}

} // namespace

QQuickItem* PageLayer::frontPage(const QQuickWindow* window)
{
    return frontOf(windowStack(window));
}

void PageLayerAttached::setAside(bool aside)
{
    if (m_aside == aside)
        return;
    m_aside = aside;
    emit steppedAsideChanged();
}

void PageLayerAttached::follow(QQuickItem* page, QQuickItem* entry, bool ofWindow)
{
    m_ofWindow = ofWindow;
    if (page == m_page && entry == m_entry)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    if (m_stack)
        disconnect(m_stack, nullptr, this, nullptr);
    m_page = page;
    m_entry = entry;
    m_stack = entry ? entry->parentItem() : nullptr;
    if (m_page) {
        connect(m_page, &QQuickItem::visibleChanged, this, &PageLayerAttached::pageVisibility);
        connect(m_page, &QObject::destroyed, this, &PageLayerAttached::pageGone);
    }
    // The page stops being in front as soon as another is pushed, before it is hidden at the end of the
    // push: no key meant for the page coming in goes to the popup meanwhile. Looked at once the push's
    // event is over: a menu or a dialog whose choice pushed a page closes itself first.
    if (m_stack)
        connect(m_stack, SIGNAL(currentItemChanged()), this, SLOT(pageVisibility()), Qt::QueuedConnection);
}

void PageLayerAttached::popupVisibility()
{
    if (!parent()->property("visible").toBool() || m_comingBack)
        return;
    QQuickItem* from = m_openedFrom ? m_openedFrom.data() : madeIn(parent());
    if (QQuickItem* entry = pageAround(from)) {
        follow(m_openedFrom ? entry : from, entry, false);
        // Opened by itself on a page another one hides: it waits for its page.
        if (m_entry && !m_entry->isVisible())
            QMetaObject::invokeMethod(this, &PageLayerAttached::pageVisibility, Qt::QueuedConnection);
        return;
    }
    // On no page: the page in front when it opens is its own.
    if (QQuickItem* front = frontOf(windowStack(from ? from->window() : nullptr))) {
        follow(front, front, true);
        return;
    }
    follow(m_openedFrom ? nullptr : from, nullptr, false);
}

bool PageLayerAttached::pageInFront() const
{
    return m_page && m_page->isVisible() && (!m_stack || frontOf(m_stack) == m_entry);
}

/// A popup opened from a page that goes ends with it: it closes for good, or stays closed, no longer aside.
/// One that stood on no page waits for the first page of the window's stack instead.
void PageLayerAttached::pageGone()
{
    // One made in the page goes with it.
    for (const QObject* at = parent(); at; at = at->parent())
        if (at == sender())
            return;
    if (m_ofWindow && m_stack) {
        if (QQuickItem* first = firstOf(m_stack); first && first != sender()) {
            follow(first, first, true);
            pageVisibility();
            return;
        }
    }
    if (m_aside)
        setAside(false);
    else if (parent()->property("visible").toBool())
        QMetaObject::invokeMethod(parent(), "close");
}

void PageLayerAttached::pageVisibility()
{
    if (!m_enabled || !m_page)
        return;
    const bool pageShown = pageInFront();
    if (!pageShown && !m_aside && parent()->property("visible").toBool()) {
        setAside(true);
        QMetaObject::invokeMethod(parent(), "close");
    } else if (pageShown && m_aside) {
        // Open before it is no longer aside: one that is closed and not aside has closed for good.
        m_comingBack = true;
        QMetaObject::invokeMethod(parent(), "open");
        m_comingBack = false;
        setAside(false);
    }
}

void PageLayerAttached::hidden()
{
    // The dialog's own popup gives the keyboard up once the event is over.
    if (!parent()->property("visible").toBool())
        QMetaObject::invokeMethod(this, &PageLayerAttached::closed, Qt::QueuedConnection);
}

/// Stepped aside, the popup leaves the keyboard to the page in front of its own (the shown page of a stack
/// its page is in), when it went nowhere else: to what that page gave the keyboard while the popup covered
/// it (a PIN entry), else to the page.
void PageLayerAttached::closed()
{
    if (!m_aside || !m_page)
        return;
    QQuickWindow* window = m_page->window();
    if (!window)
        return;
    // The page may stand in a stack of its own (a list and its detail): the stack whose current page is
    // another, shown one is the one that covers it.
    QQuickItem* front = nullptr;
    for (QQuickItem* at = m_page->parentItem(); at && !front; at = at->parentItem()) {
        if (!isStack(at))
            continue;
        QQuickItem* current = frontOf(at);
        if (current && current->isVisible() && current != m_page && !current->isAncestorOf(m_page))
            front = current;
    }
    if (!front)
        return;
    // Only when the keyboard went nowhere else: no control has it, or the page in front itself does.
    const QQuickItem* focused = window->activeFocusItem();
    if (focused && focused->isVisible() && focused != front && !focused->isAncestorOf(front))
        return;
    QQuickItem* wanted = FocusInView::refusedUnder(window);
    if (!wanted || !front->isAncestorOf(wanted))
        wanted = focusedWithin(front);
    if (wanted && front->isAncestorOf(wanted) && wanted->isVisible() && wanted->isEnabled() && !FocusInView::covered(wanted))
        wanted->forceActiveFocus(Qt::OtherFocusReason);
    else if (focused != front)
        front->forceActiveFocus(Qt::OtherFocusReason);
}

} // namespace ql::ui
