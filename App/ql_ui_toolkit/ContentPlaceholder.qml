import QtQuick

// The shape of a list entry that is still loading: three text bars, a short bar and a square picture.
Item {
    implicitWidth: 360
    implicitHeight: Math.max(bars.implicitHeight, 72)

    Row {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12
        Column {
            id: bars
            width: parent.width - 72 - parent.spacing
            spacing: 8
            Repeater {
                model: [20, 10, 10]
                delegate: Rectangle { required property int modelData; width: bars.width; height: modelData; color: "white" }
            }
            Rectangle { width: 100; height: 10; color: "white" }
        }
        Rectangle { width: 72; height: 72; radius: 8; color: "white" }
    }
}
