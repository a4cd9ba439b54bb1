import QtQuick
import Quillorane.UiToolkit

// Wraps a label so that `taps` taps within `duration` ms run `action` (the way into hidden
// maintenance entries). No visible feedback.
Item {
    id: root

    property var action: null
    property int duration: 1000
    property int taps: 5
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    TapHandler {
        onTapped: gesture.tap()
    }

    HiddenFeatureGesture {
        id: gesture
        duration: root.duration
        taps: root.taps
        onTriggered: if (root.action) root.action()
    }
}
