import QtQuick
import Quillorane.DesktopPages
import Quillorane.UiToolkit

// The alert's files: one text button each; audio plays in place (stop mark while it plays), anything
// else is downloaded and opened by the desktop.
Column {
    id: root

    property AlertDetailState state

    visible: state && state.attachments.length > 0
    topPadding: visible ? 8 : 0

    Repeater {
        model: root.state ? root.state.attachments : []
        QLButton {
            objectName: "attachment-download-" + modelData.id
            // At the start: the right in a mirrored window (a Column does not mirror).
            anchors.left: parent ? parent.left : undefined
            kind: "text"
            text: (modelData.playing ? "\u25a0 " : "\u2b07 ") + modelData.name
            onClicked: root.state.clickAttachment(index)
        }
    }
}
