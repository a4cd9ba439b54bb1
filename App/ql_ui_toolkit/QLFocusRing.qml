import QtQuick
import Quillorane.UiToolkit

// The keyboard's focus mark: a ring over its parent while `target` (the parent unless set) has the focus
// from the keyboard (a control's visual focus; any other item's active focus, which a pointer does not
// give it). `outset` draws it that far outside the parent (negative: inside).
Rectangle {
    id: root
    objectName: "focusRing"

    property real outset: 0
    property Item target: parent
    readonly property bool shown: {
        const owner = root.target
        if (!owner)
            return false
        return owner.visualFocus !== undefined ? owner.visualFocus : owner.activeFocus
    }

    anchors.fill: parent
    anchors.margins: -outset
    z: 100
    visible: shown
    color: "transparent"
    radius: 4
    border.width: 2
    border.color: QLTheme.theme.colors.onSurface
}
