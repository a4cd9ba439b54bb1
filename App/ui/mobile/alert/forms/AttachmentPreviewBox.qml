import QtQuick
import Quillorane.UiToolkit

// A 72 × 72 box with a thin border in the divider colour and corners of radius 16 that clip its content.
Item {
    id: root

    default property alias content: inner.data

    implicitWidth: 72
    implicitHeight: 72

    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: true
        layer.effect: QLRoundedClip { radius: 16 }
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "transparent"
        border.width: 1
        border.color: QLTheme.theme.colors.divider
    }
}
