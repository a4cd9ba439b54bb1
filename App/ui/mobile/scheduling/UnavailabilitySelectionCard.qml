import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A card of the editor that opens a choice: title, the value at the right and a forward arrow;
// highlighted under the pointer, at half opacity and with the disabled text as tooltip when disabled.
Item {
    id: root

    property string title: ""
    property string value: ""
    property bool disabled: false
    property string disabledText: ""
    signal tapped()

    implicitHeight: 64

    GradientCard {

        // Sized from outside: its content is laid out in it.

        implicitWidth: 0

        implicitHeight: 0
        anchors.fill: parent
        anchors.margins: 4
        highlightBorder: hover.hovered && !root.disabled
        dimmed: root.disabled
        Text {
            textFormat: Text.PlainText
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
    HoverHandler { id: hover }
    // The action runs also when disabled; the replacement card's does nothing then.
    TapHandler { onTapped: root.tapped() }
    ToolTip.visible: root.disabled && hover.hovered && root.disabledText !== ""
    ToolTip.text: root.disabled ? root.disabledText : ""
}
