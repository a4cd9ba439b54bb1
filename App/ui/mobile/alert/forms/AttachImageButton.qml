import QtQuick
import QtQuick.Dialogs
import QtQuick.Window
import Quillorane.Localization
import Quillorane.UiToolkit

// The outlined "Upload Photo" button: it opens the desktop's picker for image files; a chosen file
// becomes the photo, a cancelled picker changes nothing.
IconLabelButton {
    id: root

    property var attachments: null
    readonly property alias picker: picker

    objectName: "Auto_Button_attach-image"
    kind: "outlined"
    text: Localization.l10n.uploadPhoto
    iconSource: "qrc:/qt/qml/Quillorane/AlertForms/icons/camera.svg"
    onClicked: picker.open()

    FileDialog {
        id: picker
        objectName: "photoPicker"
        // The button can be made before it stands in a window: follow the window it is shown in.
        parentWindow: root.Window.window
        currentFolder: root.attachments ? root.attachments.pickerFolder : ""
        title: Localization.l10n.uploadPhoto
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.heic)"]
        onAccepted: if (root.attachments) root.attachments.pickPhoto(selectedFile)
        // Steps aside, in its folder, while a page is in front of the form's (the SOS page, the emergency
        // window), and opens again with it.
        QLPageLayer.enabled: true
    }
}
