import QtQuick
import Quillorane.AlertForms
import Quillorane.Localization
import Quillorane.UiToolkit

// The confirm-receipt button of one alert; with `showConfirmedNote` it turns into the confirmed note
// once confirmed. It stays pressable while a request runs (a spinner follows the label).
Item {
    id: root

    property string messageId: ""
    property bool showConfirmedNote: true
    // The app's theme unless a page that always shows one theme sets it.
    property var theme: QLTheme.theme
    readonly property alias confirmState: confirm

    implicitWidth: confirm.showNote ? note.implicitWidth : button.implicitWidth
    implicitHeight: confirm.showNote ? note.implicitHeight : confirm.showButton ? button.implicitHeight + 16 : 0

    ConfirmButtonState {
        id: confirm
        messageId: root.messageId
        showConfirmedNote: root.showConfirmedNote
    }

    Row {
        id: note
        objectName: "confirmedNote"
        anchors.left: parent.left
        visible: confirm.showNote
        spacing: 8
        QLSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/check.svg"
            color: root.theme.colors.primary
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: Localization.l10n.alreadyConfirmed
            font: root.theme.font("titleMedium")
            color: root.theme.colors.primary
        }
    }

    QLButton {
        id: button
        objectName: "confirmButton"
        // At the start: the right in a mirrored window.
        anchors.left: parent.left
        y: 8
        visible: confirm.showButton
        kind: "elevated"
        theme: root.theme
        text: Localization.l10n.msgConfirmBtnTitle
        onClicked: confirm.press()
        contentItem: Row {
            spacing: 8
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.foregroundColor
            }
            QlCircleProgressIndicator {
                objectName: "confirmSpinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: confirm.busy
                width: 16
                height: 16
                color: button.foregroundColor
            }
        }
    }
}
