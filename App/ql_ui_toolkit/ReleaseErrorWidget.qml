import QtQuick
import Quillorane.UiToolkit

// Stands where a piece of a screen failed to build.
Rectangle {
    color: QLTheme.theme.colors.dialogBackground
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 32

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: "Error appeared."
        font: QLTheme.theme.font("titleLarge")
        color: QLTheme.theme.textColor("titleLarge")
    }
}
