#pragma once

// Looking into a window's visual tree from screen tests (delegates have no object parent, so the visual
// tree is searched, not the object tree).

#include <QCoreApplication>
#include <QJSValue>
#include <QMetaProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

namespace ql::test {

/// Appends `from` and every visual descendant whose object name is `name`, depth first.
inline void collectNamed(QQuickItem* from, const QString& name, QList<QQuickItem*>& found)
{
    if (from->objectName() == name)
        found.append(from);
    for (QQuickItem* child : from->childItems())
        collectNamed(child, name, found);
}

/// The texts of the visible text items under `root` (itself included), depth first.
inline QStringList visibleTexts(QQuickItem* root)
{
    QStringList found;
    if (!root || !root->isVisible())
        return found;
    if (root->inherits("QQuickText"))
        found.append(root->property("text").toString());
    for (QQuickItem* child : root->childItems())
        found.append(visibleTexts(child));
    return found;
}

/// The first item named `name` under `from` (itself included), depth first; null when there is none.
inline QQuickItem* firstNamed(QQuickItem* from, const QString& name)
{
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = firstNamed(child, name))
            return found;
    return nullptr;
}

/// The popup (dialog, menu, sheet, drawer) that shows `item`, or null: a popup's item has the popup as its
/// object parent.
inline QObject* popupOf(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (at->parent() && at->parent()->inherits("QQuickPopup"))
            return at->parent();
    return nullptr;
}

/// Whether the popup that shows `item` has opened: its opening transition has ended.
inline bool popupOpened(QQuickItem* item)
{
    const QObject* popup = popupOf(item);
    return popup && popup->property("opened").toBool();
}

/// The "text" property of the first item named `name` under `from`.
inline QString namedText(QQuickItem* from, const QString& name)
{
    return firstNamed(from, name)->property("text").toString();
}

/// Runs the item's "pressAction", as a tap on the button would.
inline void callPressAction(QQuickItem* item)
{
    QVERIFY(item);
    QJSValue action = item->property("pressAction").value<QJSValue>();
    QVERIFY(action.isCallable());
    action.call();
}

/// Clicks the middle of `item` with the left button.
inline void clickCentre(QQuickItem* item)
{
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

/// A tap as the member makes it: the window drawn first (so `target` has its place), a left click in the
/// middle of `target`, and what the click set off delivered.
inline void tap(QQuickItem* target)
{
    QVERIFY(target);
    QQuickWindow* window = target->window();
    QVERIFY(window);
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    drawn.wait(2000);
    clickCentre(target);
    QCoreApplication::processEvents();
}

/// Focuses `input` and types the digits of `code` into `window` key by key.
inline void typeDigits(QQuickWindow* window, QQuickItem* input, const QString& code)
{
    QVERIFY(input);
    input->forceActiveFocus();
    for (const QChar digit : code)
        QTest::keyClick(window, Qt::Key(Qt::Key_0 + digit.digitValue()), Qt::NoModifier);
}

/// Every property of every object under `root` (QML's own included) read as text.
inline QStringList propertyTexts(QObject* root)
{
    QStringList texts;
    QList<QObject*> pending {root};
    while (!pending.isEmpty()) {
        QObject* object = pending.takeFirst();
        const QMetaObject* meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QVariant value = meta->property(i).read(object);
            if (value.canConvert<QString>())
                texts << value.toString();
        }
        pending << object->children();
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems())
                if (!pending.contains(child))
                    pending << child;
    }
    return texts;
}

} // namespace ql::test
