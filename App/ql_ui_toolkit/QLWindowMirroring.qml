import QtQml
import QtQuick
import Quillorane.Localization

// Mirrors a whole window while the app's language reads right to left (Arabic, Hebrew, Urdu): set on
// the window's root item, so that every page, sheet, dialog and toast inherits it.
QtObject {
    id: root

    property Item rootItem: null
    readonly property bool rightToLeft: Localization.layoutDirection === Qt.RightToLeft

    function apply() {
        if (!rootItem)
            return
        rootItem.LayoutMirroring.childrenInherit = true
        rootItem.LayoutMirroring.enabled = rightToLeft
    }

    onRootItemChanged: apply()
    onRightToLeftChanged: apply()
}
