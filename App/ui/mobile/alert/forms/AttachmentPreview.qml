import QtQuick
import Quillorane.UiToolkit

// The picked photo filling its preview box, with the remove button at the top right.
Item {
    id: root

    property url source
    signal removeRequested()

    implicitWidth: 80
    implicitHeight: 80

    AttachmentPreviewBox {
        y: 8
        Image {
            objectName: "attachmentImage"
            anchors.fill: parent
            source: root.source
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 144
            sourceSize.height: 144
        }
    }
    RemoveAttachmentButton {
        objectName: "removePhoto"
        x: 72 - width / 2
        y: 0
        onClicked: root.removeRequested()
    }
}
