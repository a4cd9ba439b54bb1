import QtQuick
import Quillorane.UiToolkit

// A toolkit button with an icon before its label, both in the button's foreground colour.
QLButton {
    id: root

    property url iconSource

    contentItem: Row {
        spacing: 8
        QLSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            source: root.iconSource
            color: root.foregroundColor
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.foregroundColor
        }
    }
}
