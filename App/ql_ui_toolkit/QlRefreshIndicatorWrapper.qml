import QtQuick
import Quillorane.UiToolkit
import "AsyncAction.js" as AsyncAction

// Pull-to-refresh around a list: pulling the list down past the threshold (with a mouse, a touchpad
// or a finger) runs the refresh action, and a spinner shows until it completes.
Item {
    id: root

    property Flickable list
    property var refreshAction: null
    property bool refreshing: false
    readonly property real threshold: 64

    function refresh() {
        if (refreshing || typeof refreshAction !== "function")
            return
        refreshing = true
        AsyncAction.run(refreshAction, function () { if (root) root.refreshing = false }, function (error) {})
    }

    Connections {
        target: root.list
        function onDraggingChanged() {
            if (!root.list.dragging && root.list.verticalOvershoot < -root.threshold)
                root.refresh()
        }
    }

    QLCircularProgressIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 32
        height: 32
        minimumSize: 0
        strokeWidth: 2.5
        z: 1
        visible: root.refreshing || (root.list && root.list.verticalOvershoot < 0)
        value: root.refreshing ? undefined
                               : root.list ? Math.min(1, -root.list.verticalOvershoot / root.threshold) : 0
    }
}
