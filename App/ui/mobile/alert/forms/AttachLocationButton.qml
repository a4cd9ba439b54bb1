import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The outlined "Share My Location" button: attaches the current position; a press while one request
// runs does nothing.
IconLabelButton {
    id: root

    property var attachments: null

    objectName: "Auto_Button_attach-location"
    kind: "outlined"
    text: Localization.l10n.uploadLocation
    iconSource: "qrc:/qt/qml/Quillorane/AlertForms/icons/add_location.svg"
    onClicked: if (root.attachments) root.attachments.attachCurrentLocation()
}
