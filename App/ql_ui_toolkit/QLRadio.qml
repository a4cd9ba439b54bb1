import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// A radio button, selected when value equals groupValue. Tapping an unselected radio calls
// changeAction(value); a selected radio cannot be cleared.
T.AbstractButton {
    id: root

    property var value
    property var groupValue
    property var changeAction: null
    property real tapTargetSize: 48

    readonly property bool selected: value === groupValue
    readonly property int states: (enabled ? 0 : QLState.Disabled) | (selected ? QLState.Selected : 0)
                                  | (hovered ? QLState.Hovered : 0) | (down ? QLState.Pressed : 0)
    readonly property color fillColor: {
        const themed = QLTheme.theme.color("radio", "fill", states)
        if (themed.valid)
            return themed
        if (!enabled)
            return QLTheme.theme.colors.disabled
        return selected ? QLTheme.theme.colors.primary : QLTheme.theme.colors.onSurfaceVariant
    }

    implicitWidth: Math.max(40, tapTargetSize)
    implicitHeight: Math.max(40, tapTargetSize)
    hoverEnabled: true
    checkable: false
    checked: selected

    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: selected

    onClicked: if (!selected && changeAction) changeAction(value)
    Keys.onReturnPressed: function (event) { if (!event.isAutoRepeat) root.clicked() }
    Keys.onEnterPressed: function (event) { if (!event.isAutoRepeat) root.clicked() }

    QLFocusRing {
        radius: width / 2
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: {
                const overlay = QLTheme.theme.color("radio", "overlay", root.states)
                if (overlay.valid)
                    return overlay
                const c = root.fillColor
                return root.down ? Qt.rgba(c.r, c.g, c.b, 31 / 255)
                                 : root.hovered ? Qt.rgba(c.r, c.g, c.b, 0.08) : "transparent"
            }
        }
        Rectangle {
            anchors.centerIn: parent
            width: 20
            height: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: root.fillColor
            Rectangle {
                anchors.centerIn: parent
                width: root.selected ? 10 : 0
                height: width
                radius: width / 2
                color: root.fillColor
                Behavior on width { NumberAnimation { duration: 150 } }
            }
        }
    }
}
