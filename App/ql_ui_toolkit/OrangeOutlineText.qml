import QtQuick
import Quillorane.UiToolkit

// A short label in orange (or the given colours) on a rounded, faintly tinted box.
Rectangle {
    id: root

    property string text: ""
    property real horizontalPadding: 8
    property real verticalPadding: 2
    property color textColor: "#FFF69502"
    property color backgroundColor: Qt.rgba(0xF6 / 255, 0x95 / 255, 0x02 / 255, 50 / 255)

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding
    radius: 8
    color: backgroundColor

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: root.text
        font: QLTheme.theme.font("labelLarge")
        color: root.textColor
    }
}
