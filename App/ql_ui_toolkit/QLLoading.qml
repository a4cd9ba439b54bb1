import QtQuick
import Quillorane.UiToolkit

// A screen's content with an overlay that dims and blocks it while `loading`; when `isEmpty` the
// empty placeholder sits centred under the content.
Item {
    id: root

    property bool loading: false
    property bool isEmpty: false
    property Component emptyWidget
    default property alias content: holder.data

    // Centred in the area less 20 on every side; a larger placeholder is fitted into it.
    Item {
        anchors.fill: parent
        anchors.margins: 20
        Loader {
            objectName: "emptyWidget"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            height: Math.min(implicitHeight, parent.height)
            active: root.isEmpty && root.emptyWidget !== null
            sourceComponent: root.emptyWidget
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        id: barrier
        objectName: "loadingBarrier"
        anchors.fill: parent
        visible: root.loading
        color: Qt.rgba(QLTheme.theme.colors.canvas.r, QLTheme.theme.colors.canvas.g,
                       QLTheme.theme.colors.canvas.b, 0.4)
        // Swallows every press, wheel and hover while loading.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        QlProgressIndicator {
            anchors.centerIn: parent
        }
    }
}
