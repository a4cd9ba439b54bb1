#include "ql_ui_toolkit/focus_in_view.h"

#include "ql_ui_toolkit/page_layer.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <algorithm>
#include <utility>

namespace ql::ui {

namespace {

// The ring is drawn just outside what has the focus: keep that much more in sight.
constexpr qreal ringRoom = 4;

bool isFlickable(const QObject* item)
{
    return item->inherits("QQuickFlickable");
}

bool isListView(const QObject* item)
{
    return item->inherits("QQuickListView");
}

qreal number(const QObject* object, const char* name)
{
    return object->property(name).toReal();
}

QRectF boundsIn(const QQuickItem* item, const QQuickItem* in)
{
    return item->mapRectToItem(in, QRectF(0, 0, item->width(), item->height()));
}

/// The part of `flickable` where its content shows: its bounds less the strips its own header covers.
QRectF viewportOf(const QQuickItem* flickable)
{
    QRectF viewport(0, 0, flickable->width(), flickable->height());
    if (const auto* insets = qobject_cast<FocusInViewAttached*>(qmlAttachedPropertiesObject<FocusInView>(flickable, false))) {
        viewport.setTop(std::min(viewport.bottom(), insets->topInset()));
        viewport.setBottom(std::max(viewport.top(), viewport.bottom() - insets->bottomInset()));
    }
    return viewport;
}

/// How far the content moves along one axis so that [start, end] lies in [low, high]: nothing when a span
/// longer than the view already shows in part.
qreal shiftFor(qreal start, qreal end, qreal low, qreal high)
{
    if (end - start + 2 * ringRoom > high - low)
        return end <= low || start >= high ? start - low : 0;
    if (start - ringRoom < low)
        return start - ringRoom - low;
    if (end + ringRoom > high)
        return end + ringRoom - high;
    return 0;
}

/// A list that keeps its current row in a fixed range (a carousel, a pager) places that row itself.
bool isPager(const QQuickItem* item)
{
    constexpr int strictlyEnforceRange = 2; // ListView.StrictlyEnforceRange
    return isListView(item) && item->property("highlightRangeMode").toInt() == strictlyEnforceRange;
}

/// Whether `item` lies on the page `pager` is showing or moving to.
bool onCurrentPage(const QQuickItem* pager, const QQuickItem* item)
{
    if (!isPager(pager))
        return false;
    const auto* current = pager->property("currentItem").value<QQuickItem*>();
    return current && (current == item || current->isAncestorOf(item));
}

bool scrollInto(QQuickItem* flickable, const QQuickItem* item)
{
    if (flickable->width() <= 0 || flickable->height() <= 0)
        return false;
    if (isPager(flickable))
        return false;
    const QRectF rect = boundsIn(item, flickable);
    const QRectF viewport = viewportOf(flickable);
    bool moved = false;
    const auto move = [&](const char* position, const char* origin, const char* size, const char* startMargin,
                          const char* endMargin, qreal extent, qreal shift) {
        if (qAbs(shift) < 0.5)
            return;
        const qreal lowest = number(flickable, origin) - number(flickable, startMargin);
        const qreal highest =
            std::max(lowest, number(flickable, origin) + number(flickable, size) + number(flickable, endMargin) - extent);
        const qreal from = number(flickable, position);
        const qreal to = std::clamp(from + shift, lowest, highest);
        if (qAbs(to - from) < 0.5)
            return;
        flickable->setProperty(position, to);
        moved = true;
    };
    move("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", flickable->height(),
         shiftFor(rect.top(), rect.bottom(), viewport.top(), viewport.bottom()));
    move("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", flickable->width(),
         shiftFor(rect.left(), rect.right(), viewport.left(), viewport.right()));
    return moved;
}

/// Lays out the lists around `item` now: a list lays out changes once a frame, and until then a row just
/// built or moved stands where it was.
void layOutListsAround(const QQuickItem* item)
{
    for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (at->inherits("QQuickItemView"))
            QMetaObject::invokeMethod(at, "forceLayout");
}

bool insideFlickable(const QQuickItem* item)
{
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (isFlickable(at))
            return true;
    return false;
}

bool isPress(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool takesTab(const QQuickItem* item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled();
}

void collectTabStops(QQuickItem* item, QList<QQuickItem*>& stops)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (takesTab(item))
        stops << item;
    for (QQuickItem* child : item->childItems())
        collectTabStops(child, stops);
}

/// The list's row (a child of its content item) that holds `item`.
QQuickItem* rowOf(QQuickItem* item, const QQuickItem* content)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (at->parentItem() == content)
            return at;
    return nullptr;
}

int rowIndex(QQuickItem* list, const QQuickItem* row)
{
    int index = -1;
    QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(double, row->x() + row->width() / 2),
                              Q_ARG(double, row->y() + row->height() / 2));
    return index;
}

/// Whether `row` is one the list shows: its header, its footer or a row it has laid out. A row it is still
/// building, or has let go of, sits in its content too, undrawn and not where it will stand (a new row at the
/// top): Tab must not reach it.
bool placedRow(QQuickItem* list, QQuickItem* row)
{
    if (row == list->property("headerItem").value<QQuickItem*>() || row == list->property("footerItem").value<QQuickItem*>())
        return true;
    const int index = rowIndex(list, row);
    QQuickItem* placed = nullptr;
    if (index >= 0)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, placed), Q_ARG(int, index));
    return placed == row;
}

/// The tab stops of the rows `list` shows.
QList<QQuickItem*> listStops(QQuickItem* list, QQuickItem* content)
{
    QList<QQuickItem*> stops;
    for (QQuickItem* row : content->childItems())
        if (placedRow(list, row))
            collectTabStops(row, stops);
    return stops;
}

/// The tab stop of `list` on the line after (`step` 1) or before (−1) the one of `focused`, in reading
/// order within that line; null when the list has none there.
QQuickItem* neighbourStop(QQuickItem* list, QQuickItem* focused, int step, bool vertical)
{
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content)
        return nullptr;
    layOutListsAround(focused);
    const QList<QQuickItem*> stops = listStops(list, content);
    const QRectF from = boundsIn(focused, content);
    const auto start = [&](const QRectF& r) { return vertical ? r.top() : r.left(); };
    const auto end = [&](const QRectF& r) { return vertical ? r.bottom() : r.right(); };
    const bool mirrored = list->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    const auto across = [&](const QRectF& r) { return vertical ? (mirrored ? -r.right() : r.left()) : r.top(); };
    QQuickItem* best = nullptr;
    QRectF bestRect;
    for (QQuickItem* stop : stops) {
        if (stop == focused)
            continue;
        const QRectF r = boundsIn(stop, content);
        const bool beyond = step > 0 ? start(r) >= end(from) - 1 : end(r) <= start(from) + 1;
        if (!beyond)
            continue;
        if (!best) {
            best = stop;
            bestRect = r;
            continue;
        }
        const qreal nearer = step > 0 ? start(bestRect) - start(r) : end(r) - end(bestRect);
        const bool sameLine = step > 0 ? start(r) < end(bestRect) - 1 && start(bestRect) < end(r) - 1
                                       : end(r) > start(bestRect) + 1 && end(bestRect) > start(r) + 1;
        if ((sameLine && across(r) < across(bestRect)) || (!sameLine && nearer > 0)) {
            best = stop;
            bestRect = r;
        }
    }
    return best;
}

/// Whether the follower walks `list` for `focused`: not a pager (it places its own pages, and the next
/// page is not the member's to reach by Tab), nor a row the list gave the focus to as its current row (the
/// list moves that one itself).
bool walksList(const QQuickItem* list, const QQuickItem* focused)
{
    return focused->activeFocusOnTab() && !isPager(list);
}

/// Up and Down (Left and Right across a horizontal list) that a row left unanswered: the focus goes to
/// the row on the next line, built first when the list has not built it yet.
bool moveAlongList(QQuickItem* list, QQuickItem* focused, const QKeyEvent* key)
{
    if (key->modifiers() & ~Qt::KeypadModifier || !walksList(list, focused))
        return false;
    const bool vertical = list->property("orientation").toInt() == Qt::Vertical;
    int step = 0;
    if (vertical && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up))
        step = key->key() == Qt::Key_Down ? 1 : -1;
    else if (!vertical && (key->key() == Qt::Key_Right || key->key() == Qt::Key_Left))
        step = key->key() == Qt::Key_Right ? 1 : -1;
    if (step == 0)
        return false;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    const QQuickItem* row = content ? rowOf(focused, content) : nullptr;
    if (!row)
        return false;
    QQuickItem* next = neighbourStop(list, focused, step, vertical);
    if (!next) {
        // The next row may not be built yet: have the list build it, then look again.
        const int count = list->property("count").toInt();
        const int index = rowIndex(list, row);
        int wanted = index < 0 ? (step > 0 && row == list->property("headerItem").value<QQuickItem*>() ? 0 : -1) : index + step;
        if (wanted >= 0 && wanted < count) {
            constexpr int contain = 4; // ListView.Contain
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, wanted), Q_ARG(int, contain));
            next = neighbourStop(list, focused, step, vertical);
        }
    }
    // At the list's ends the key does nothing: the list's own move would leave the focus behind.
    if (next)
        next->forceActiveFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

/// The list's tab stops in reading order: row by row as the rows lie (a list builds rows in any order,
/// and Tab would follow that order), within a row in the row's own order.
QList<QQuickItem*> stopsInReadingOrder(QQuickItem* list, QQuickItem* content)
{
    layOutListsAround(content);
    QList<QQuickItem*> stops = listStops(list, content);
    const bool vertical = list->property("orientation").toInt() == Qt::Vertical;
    const bool mirrored = list->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
    const auto place = [&](const QQuickItem* row) {
        if (vertical)
            return row->y();
        return mirrored ? -(row->x() + row->width()) : row->x();
    };
    std::stable_sort(stops.begin(), stops.end(),
                     [&](QQuickItem* a, QQuickItem* b) { return place(rowOf(a, content)) < place(rowOf(b, content)); });
    return stops;
}

/// The first (`forward`) or last stop of the rows `list` shows in its view; without one there, of all its
/// rows laid out.
QQuickItem* shownEnd(QQuickItem* list, QQuickItem* content, bool forward)
{
    QList<QQuickItem*> stops = stopsInReadingOrder(list, content);
    if (!forward)
        std::reverse(stops.begin(), stops.end());
    const QRectF viewport = viewportOf(list);
    for (QQuickItem* stop : std::as_const(stops)) {
        const QRectF shown = boundsIn(stop, list).intersected(viewport);
        if (shown.width() >= 1 && shown.height() >= 1)
            return stop;
    }
    return stops.isEmpty() ? nullptr : stops.first();
}

/// Tab and Shift+Tab on a list's row: the next stop in reading order, the list building the next row when
/// it has not yet; past the list's ends, the control before or after the list.
bool tabAlongList(QQuickItem* list, QQuickItem* focused, bool forward)
{
    if (!walksList(list, focused))
        return false;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    QQuickItem* row = content ? rowOf(focused, content) : nullptr;
    if (!row)
        return false;
    if (!placedRow(list, row)) {
        // A row the list has not laid out (or has let go of) is nowhere in sight: on from what the list shows.
        QQuickItem* shown = shownEnd(list, content, forward);
        if (!shown)
            return false;
        shown->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const auto neighbour = [&]() -> QQuickItem* {
        const QList<QQuickItem*> stops = stopsInReadingOrder(list, content);
        const qsizetype at = stops.indexOf(focused);
        const qsizetype next = at + (forward ? 1 : -1);
        return at >= 0 && next >= 0 && next < stops.size() ? stops.at(next) : nullptr;
    };
    QQuickItem* next = neighbour();
    if (!next) {
        const int count = list->property("count").toInt();
        const int index = rowIndex(list, row);
        const bool header = row == list->property("headerItem").value<QQuickItem*>();
        const int wanted = index < 0 ? (forward && header ? 0 : -1) : index + (forward ? 1 : -1);
        if (wanted >= 0 && wanted < count) {
            constexpr int contain = 4; // ListView.Contain
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, wanted), Q_ARG(int, contain));
            next = neighbour();
        }
    }
    if (!next) {
        // Out of the list: the first control of the chain that lies outside it.
        next = focused;
        for (int i = 0; i < 1000 && next && list->isAncestorOf(next); ++i) {
            next = next->nextItemInFocusChain(forward);
            if (next == focused)
                return false;
        }
        if (!next || list->isAncestorOf(next))
            return false;
    }
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QQuickItem* listAround(QQuickItem* item)
{
    for (QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (isListView(at))
            return at;
    return nullptr;
}

/// Where Tab from `from`, outside a list, enters one: the chain leads into the list's content in the order
/// the list made its rows, which may be a row it has not laid out, undrawn; then the list's first (last) stop
/// in sight instead. Null where the chain's own next stop will do.
QQuickItem* entryInto(QQuickItem* from, bool forward)
{
    QQuickItem* next = from->nextItemInFocusChain(forward);
    QQuickItem* list = next && next != from ? listAround(next) : nullptr;
    if (!list || list->isAncestorOf(from))
        return nullptr;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    QQuickItem* row = content ? rowOf(next, content) : nullptr;
    if (!row || placedRow(list, row))
        return nullptr;
    return shownEnd(list, content, forward);
}

/// A popup's item in the window's overlay that takes the window's input while open: modal, shown, and
/// opened or opening (one closing has given its focus up).
bool isOpenLayer(const QQuickItem* item)
{
    if (!item->inherits("QQuickPopupItem") || !item->isVisible())
        return false;
    const QObject* popup = item->parent();
    return popup && popup->property("modal").toBool() && (popup->property("opened").toBool() || item->hasFocus());
}

/// Whether `a` is drawn above `b`, both children of the same item.
bool stacksAbove(const QQuickItem* a, const QQuickItem* b)
{
    if (!qFuzzyCompare(a->z(), b->z()))
        return a->z() > b->z();
    const QList<QQuickItem*> siblings = a->parentItem()->childItems();
    return siblings.indexOf(const_cast<QQuickItem*>(a)) > siblings.indexOf(const_cast<QQuickItem*>(b));
}

/// Per window, the item last given the focus under a layer.
QHash<const QQuickWindow*, QPointer<QQuickItem>>& refusedFocus()
{
    static QHash<const QQuickWindow*, QPointer<QQuickItem>> refused;
    return refused;
}

QQuickItem* overlayOf(const QQuickWindow* window)
{
    QQuickItem* root = window ? window->contentItem() : nullptr;
    if (!root)
        return nullptr;
    for (QQuickItem* child : root->childItems())
        if (child->inherits("QQuickOverlay"))
            return child;
    return nullptr;
}

} // namespace

void FocusInViewAttached::setTopInset(qreal inset)
{
    if (qFuzzyCompare(m_topInset, inset))
        return;
    m_topInset = inset;
    emit insetsChanged();
}

void FocusInViewAttached::setBottomInset(qreal inset)
{
    if (qFuzzyCompare(m_bottomInset, inset))
        return;
    m_bottomInset = inset;
    emit insetsChanged();
}

void FocusInView::install()
{
    static FocusInView* installed = nullptr;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = new FocusInView(app);
    app->installEventFilter(installed);
}

bool FocusInView::reveal(QQuickItem* item)
{
    layOutListsAround(item);
    bool moved = false;
    for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (isFlickable(at))
            moved = scrollInto(at, item) || moved;
    return moved;
}

bool FocusInView::inSight(const QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
    layOutListsAround(item);
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem()) {
        if (!isFlickable(at) || onCurrentPage(at, item))
            continue;
        const QRectF shown = boundsIn(item, at).intersected(viewportOf(at));
        if (shown.width() < 1 || shown.height() < 1)
            return false;
    }
    return true;
}

QQuickItem* FocusInView::topLayer(const QQuickWindow* window)
{
    QQuickItem* overlay = overlayOf(window);
    if (!overlay)
        return nullptr;
    QQuickItem* top = nullptr;
    for (QQuickItem* child : overlay->childItems())
        if (isOpenLayer(child) && (!top || stacksAbove(child, top)))
            top = child;
    return top;
}

bool FocusInView::covered(const QQuickItem* item)
{
    QQuickItem* top = item ? topLayer(item->window()) : nullptr;
    if (!top || item == top || top->isAncestorOf(item))
        return false;
    // Something of the overlay itself (a later popup, the message bars) may stand above the layer.
    const QQuickItem* overlay = top->parentItem();
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (at->parentItem() == overlay)
            return !stacksAbove(at, top);
    return true;
}

QQuickItem* FocusInView::refusedUnder(const QQuickWindow* window)
{
    QQuickItem* item = refusedFocus().value(window);
    return item && item->window() == window ? item : nullptr;
}

bool FocusInView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::KeyPress)
        return false;
    auto* item = qobject_cast<QQuickItem*>(watched);
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return false;
    QQuickItem* focused = window->activeFocusItem();
    // Under an open layer nothing keeps the keyboard: it goes back to the layer, and a key meant for what
    // lies under it does nothing. On a focus change the layer takes it back once the change is over (the
    // change may come from an item or a popup being destroyed).
    if (item == focused && covered(item)) {
        if (type == QEvent::KeyPress) {
            if (QQuickItem* layer = topLayer(window))
                layer->forceActiveFocus(Qt::OtherFocusReason);
            event->accept();
            return true;
        }
        // What holds the item asked for (its page, the window's root, taking the focus in turn) does not
        // replace it.
        auto& refused = refusedFocus();
        if (!refused.contains(window))
            connect(window, &QObject::destroyed, window, [window] { refusedFocus().remove(window); });
        const QQuickItem* asked = refused.value(window);
        if (!asked || !item->isAncestorOf(asked))
            refused.insert(window, item);
        QMetaObject::invokeMethod(
            window,
            [window = QPointer<QQuickWindow>(window), item = QPointer<QQuickItem>(item)] {
                if (!window || !item || window->activeFocusItem() != item || !covered(item))
                    return;
                if (QQuickItem* layer = topLayer(window))
                    layer->forceActiveFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return false;
    }
    if (type == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A press of the pointer shows what it pressed; moving it could take the release elsewhere.
        if (item == focused && reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason)
            reveal(item);
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    const bool backtab = key->key() == Qt::Key_Backtab && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (item == focused && (tab || backtab)) {
        const bool forward = tab && modifiers == Qt::NoModifier;
        QQuickItem* list = listAround(item);
        if (list && tabAlongList(list, item, forward)) {
            event->accept();
            return true;
        }
        if (QQuickItem* entry = list ? nullptr : entryInto(item, forward)) {
            entry->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            event->accept();
            return true;
        }
        return false;
    }
    if (item == focused && isPress(key) && insideFlickable(item) && !inSight(item)) {
        reveal(item);
        event->accept();
        return true;
    }
    if (item != focused && focused && isListView(item) && item->isAncestorOf(focused) && moveAlongList(item, focused, key)) {
        event->accept();
        return true;
    }
    return false;
}

FocusReturnAttached::FocusReturnAttached(QObject* popup) : QObject(popup) {}

void FocusReturnAttached::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    if (enabled && !m_connected) {
        m_connected = true;
        connect(parent(), SIGNAL(aboutToShow()), this, SLOT(opening()));
        connect(parent(), SIGNAL(closed()), this, SLOT(closed()));
    }
    emit enabledChanged();
}

QQuickWindow* FocusReturnAttached::popupWindow() const
{
    const auto* at = parent()->property("parent").value<QQuickItem*>();
    return at ? at->window() : nullptr;
}

/// A popup that steps aside for its page keeps the control that opened it until it closes for good.
bool FocusReturnAttached::keepsItsPlace() const
{
    const auto* layer = qobject_cast<PageLayerAttached*>(qmlAttachedPropertiesObject<PageLayer>(parent(), false));
    return layer && (layer->steppedAside() || layer->comingBack());
}

void FocusReturnAttached::opening()
{
    if (!m_enabled || (m_opener && keepsItsPlace()))
        return;
    QQuickWindow* window = popupWindow();
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    // The window's root or a page itself holding the keyboard is no control to go back to: the page's
    // first control takes it instead once the popup closes.
    if (focused == (window ? window->contentItem() : nullptr)
        || (focused && focused->parentItem() && focused->parentItem()->inherits("QQuickStackView")))
        focused = nullptr;
    // A control the pointer gave the focus shows no ring: it gets the focus back without one.
    const QVariant visual = focused ? focused->property("visualFocus") : QVariant();
    m_reason = visual.isValid() && !visual.toBool() ? Qt::OtherFocusReason : Qt::TabFocusReason;
    m_opener = focused;
    emit openerChanged();
}

/// Without an opener to go back to (a dialog that opened by itself, an opener gone), the first control of
/// the page in front takes the keyboard, when the keyboard is nowhere else and no layer is open.
void FocusReturnAttached::focusFirstControl(QQuickWindow* window)
{
    QQuickItem* page = PageLayer::frontPage(window);
    const QQuickItem* focused = window->activeFocusItem();
    if (!page || !page->isVisible() || FocusInView::topLayer(window))
        return;
    if (focused && focused != window->contentItem() && focused->isVisible() && focused != page && !focused->isAncestorOf(page))
        return;
    QQuickItem* first = page->nextItemInFocusChain(true);
    if (first && first != page && page->isAncestorOf(first))
        first->forceActiveFocus(Qt::TabFocusReason);
}

void FocusReturnAttached::closed()
{
    if (keepsItsPlace())
        return;
    QPointer<QQuickItem> opener = m_opener;
    m_opener = nullptr;
    emit openerChanged();
    QQuickWindow* window = popupWindow();
    if (!m_enabled || !window)
        return;
    if (!opener || opener->window() != window || !opener->isVisible() || !opener->isEnabled()) {
        focusFirstControl(window);
        return;
    }
    if (FocusInView::covered(opener))
        return;
    // Only when the keyboard is nowhere: the popup's own choice may have given it to something else.
    const QQuickItem* focused = window->activeFocusItem();
    if (focused == opener) {
        // Back through its focus scope: a control shows its ring as it did.
        if (opener->property("focusReason").isValid())
            opener->setProperty("focusReason", m_reason);
        return;
    }
    if (focused && focused != window->contentItem() && !focused->isAncestorOf(opener))
        return;
    opener->forceActiveFocus(m_reason);
}

} // namespace ql::ui

// Every window of the program follows the keyboard from the start.
static void installFocusInView()
{
    ql::ui::FocusInView::install();
}
Q_COREAPP_STARTUP_FUNCTION(installFocusInView)
