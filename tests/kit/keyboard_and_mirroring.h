#pragma once

// Screen tests with the keyboard alone and in a right-to-left language: the focus chain Tab walks, and
// the window mirrored as the program's main window mirrors it (QLWindowMirroring on its root item).
// Header only: the tests that include it load the UI toolkit's QML module.

#include "kit/quick_items.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

namespace ql::test {

/// Whether `item` is `ancestor` or lies under it.
inline bool isWithin(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

/// The object names of the items under `scope` that Tab gives the keyboard focus to, in order, from
/// the focus `window` has now, until the focus comes back to the first item reached (or after `limit`
/// presses). Items outside `scope` are passed over; an item without a name shows as its class name.
inline QStringList tabChain(QQuickWindow* window, const QQuickItem* scope, int limit = 40)
{
    QStringList names;
    const QQuickItem* first = nullptr;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        const QQuickItem* focused = window->activeFocusItem();
        if (!focused)
            break;
        if (!isWithin(focused, scope))
            continue;
        if (focused == first)
            break;
        if (!first)
            first = focused;
        names << (focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                  : focused->objectName());
    }
    return names;
}

/// Types `text` into `window` key by key, as the member would (Latin letters, digits and blanks).
inline void typeText(QQuickWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

/// Mirrors `window` as the program mirrors its main window: from the language setting, on its root
/// item. The mirroring object lives as long as the window.
inline bool mirrorLikeTheProgram(QQmlEngine& engine, QQuickWindow& window)
{
    QQmlComponent component(&engine);
    component.setData("import Quillorane.UiToolkit\nQLWindowMirroring {}", QUrl());
    QObject* made =
        component.createWithInitialProperties({{QStringLiteral("rootItem"), QVariant::fromValue(window.contentItem())}});
    if (!made) {
        qWarning("%s", qPrintable(component.errorString()));
        return false;
    }
    made->setParent(&window);
    return true;
}

/// An item's gaps to the window's left and right edges, in window coordinates.
struct EdgeGaps {
    qreal left = 0;
    qreal right = 0;
};

/// An item's gaps to its window's edges; both negative when it is in no window (a delegate made anew).
inline EdgeGaps edgeGaps(const QQuickItem* item)
{
    if (!item || !item->window())
        return {-1, -1};
    const QPointF topLeft = item->mapToScene(QPointF(0, 0));
    const qreal windowWidth = item->window()->width();
    return {topLeft.x(), windowWidth - topLeft.x() - item->width()};
}

/// Whether `rightToLeft` is `leftToRight` seen in a mirror (within a pixel).
inline bool mirrored(EdgeGaps leftToRight, EdgeGaps rightToLeft)
{
    return qAbs(leftToRight.left - rightToLeft.right) <= 1 && qAbs(leftToRight.right - rightToLeft.left) <= 1;
}

/// Whether an item whose width follows its text starts where the mirror puts its start: the left gap in
/// `leftToRight` is the right gap in `rightToLeft`.
inline bool mirroredStart(EdgeGaps leftToRight, EdgeGaps rightToLeft)
{
    return rightToLeft.right >= 0 && qAbs(leftToRight.left - rightToLeft.right) <= 1;
}

} // namespace ql::test
