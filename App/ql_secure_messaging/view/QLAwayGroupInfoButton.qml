import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// The information button of a person row: a spinner while their away state loads, an error icon when
// it failed, nothing for a person neither away nor in a group, else a button that opens their
// information sheet from the bottom of the window.
Item {
    id: root
    objectName: "QLAwayGroupInfoButton"

    property string contactId: ""
    readonly property bool buttonShown: info.showButton

    implicitWidth: info.awayLoading || info.awayFailed || info.showButton ? 44 : 0
    implicitHeight: 44

    QLContactInfoState {
        id: info
        contactId: root.contactId
    }

    QlCircleProgressIndicator {
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: info.awayLoading
    }

    QLSvg {
        objectName: "infoError"
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: info.awayFailed
        source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/participant_error.svg"
        color: QLTheme.theme.colors.error
    }

    AbstractButton {
        id: button
        objectName: "infoButton"
        anchors.fill: parent
        visible: info.showButton
        onClicked: root.openSheet()
        contentItem: Item {
            QLSvg {
                anchors.centerIn: parent
                width: 24
                height: 24
                source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/participant_info.svg"
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }
        background: Rectangle {
            radius: 22
            color: button.hovered ? QLTheme.theme.colors.surfaceVariant : "transparent"
        }
    }

    function openSheet() {
        const made = sheetComponent.createObject(root)
        if (made)
            made.open()
        return made
    }

    Component {
        id: sheetComponent
        Popup {
            id: sheet
            objectName: "contactInfoSheet"
            parent: Overlay.overlay
            modal: true
            dim: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            QLFocusReturn.enabled: true
            // Steps aside while another page is in front of its own.
            QLPageLayer.enabled: true
            readonly property real screenWidth: parent ? parent.width : 600
            readonly property real screenHeight: parent ? parent.height : 800
            width: screenWidth
            // Starts and stays at its full height: what its texts may need, at most 65 % of the screen.
            height: info.sheetMaxHeight(QLTheme.theme.font("bodyMedium"), screenWidth, screenHeight)
            x: 0
            y: screenHeight - height
            padding: 24
            onClosed: if (!QLPageLayer.steppedAside) destroy()
            background: Rectangle {
                color: QLTheme.theme.colors.surface
                radius: 16
                border.width: 1
                border.color: QLTheme.theme.colors.outlineVariant
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 16
                    color: parent.color
                }
            }
            contentItem: Flickable {
                clip: true
                contentWidth: width
                contentHeight: body.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                QLContactInfoBottomSheet {
                    id: body
                    width: parent.width
                    contactId: root.contactId
                }
            }
        }
    }
}
