import QtQuick
import Quillorane.UiToolkit

// A card in the app-bar colour with rounded top corners (28) and square bottom ones, edged in white at
// 15 % opacity on the top and sides.
Item {
    id: root

    default property alias content: holder.data
    property real padding: 0
    readonly property color edgeColor: Qt.rgba(1, 1, 1, 0.15)

    Rectangle {
        anchors.fill: parent
        radius: 28
        color: QLTheme.theme.colors.appBarBackground
        border.width: 1
        border.color: root.edgeColor
    }
    Rectangle {
        x: 0
        y: Math.min(28, root.height)
        width: root.width
        height: Math.max(0, root.height - 28)
        color: QLTheme.theme.colors.appBarBackground
        Rectangle { width: 1; height: parent.height; color: root.edgeColor }
        Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: root.edgeColor }
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
