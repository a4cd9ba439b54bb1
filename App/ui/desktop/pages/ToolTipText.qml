import QtQuick
import Quillorane.UiToolkit

// A small tool tip above its parent while `shown`.
Rectangle {
    property bool shown: false
    property alias text: label.text

    visible: shown && text.length > 0
    z: 10
    y: -height - 4
    width: label.implicitWidth + 12
    height: label.implicitHeight + 6
    radius: 4
    color: QLTheme.theme.colors.inverseSurface
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        color: QLTheme.theme.colors.onInverseSurface
        font: QLTheme.theme.font("bodySmall")
    }
}
