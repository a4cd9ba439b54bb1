import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A card of the editor that opens a choice: title, the value at the right and a forward arrow;
// highlighted under the pointer, at half opacity and with the disabled text as tooltip when disabled.
// Tab reaches it (also when disabled, so that its tooltip says why), Space and Return press it.
QLTapArea {
    id: root

    property string title: ""
    property string value: ""
    property bool disabled: false
    property string disabledText: ""
    signal tapped()

    implicitHeight: 64
    hoverEnabled: true
    focusRadius: 12
    focusOutset: -2
    Accessible.name: root.title + " " + root.value
    Accessible.description: root.disabled ? root.disabledText : ""

    GradientCard {

        // Sized from outside: its content is laid out in it.

        implicitWidth: 0

        implicitHeight: 0
        anchors.fill: parent
        anchors.margins: 4
        highlightBorder: root.containsMouse && !root.disabled
        dimmed: root.disabled
        Text {
            textFormat: Text.PlainText
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font: QLTheme.theme.font("titleSmall")
            color: QLTheme.theme.colors.onSurface
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "cardValue"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: root.value
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            QLSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/chevron_right.svg"
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }
    }
    // The action runs also when disabled; the replacement card's does nothing then.
    onClicked: root.tapped()
    ToolTip.visible: root.disabled && (root.containsMouse || root.activeFocus) && root.disabledText !== ""
    ToolTip.text: root.disabled ? root.disabledText : ""
}
