#pragma once

// Looking into a window's visual tree from screen tests (delegates have no object parent, so the visual
// tree is searched, not the object tree).

#include <QQuickItem>
#include <QStringList>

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

} // namespace ql::test
