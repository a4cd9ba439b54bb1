import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// The failed-message sheet from the bottom of the screen: the title with resend and delete, and a
// separate cancel. Closing it any other way counts as cancel.
Item {
    id: root
    objectName: "qlFailedMessageSheet"

    readonly property var theme: QLTheme.theme
    property int requestId: -1
    property string title
    property string resendText
    property string deleteText
    property string cancelText
    readonly property bool shown: sheet.opened

    Component.onCompleted: QLFailedMessageSheetHost.attached = true
    Component.onDestruction: QLFailedMessageSheetHost.attached = false

    function choose(choice) {
        const id = root.requestId
        root.requestId = -1
        sheet.close()
        if (id >= 0)
            QLFailedMessageSheetHost.answer(id, choice)
    }

    Connections {
        target: QLFailedMessageSheetHost
        function onSheetRequested(id, title, resend, deleteText, cancel) {
            if (root.requestId >= 0)
                QLFailedMessageSheetHost.answer(root.requestId, 0)
            root.requestId = id
            root.title = title
            root.resendText = resend
            root.deleteText = deleteText
            root.cancelText = cancel
            sheet.open()
        }
    }

    component SheetButton: ItemDelegate {
        width: parent ? parent.width : 0
        height: 56
        property color textColor: root.theme.colors.primary
        contentItem: Text {
            textFormat: Text.PlainText
            text: parent.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: parent.textColor
            font: root.theme.font("titleMedium")
        }
    }

    Popup {
        id: sheet
        objectName: "failedMessageSheetPopup"
        parent: Overlay.overlay
        modal: true
        dim: true
        width: Math.min(parent ? parent.width - 16 : 400, 480)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height - 8 : 0
        padding: 0
        background: null
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        QLFocusReturn.enabled: true
        // Steps aside, still asking, while another page is in front of its own.
        QLPageLayer.enabled: true
        onClosed: {
            if (root.requestId >= 0 && !QLPageLayer.steppedAside)
                root.choose(0)
        }

        contentItem: Column {
            spacing: 8
            LayoutMirroring.enabled: root.LayoutMirroring.enabled
            LayoutMirroring.childrenInherit: true
            Rectangle {
                width: parent.width
                height: actions.height
                radius: 14
                color: root.theme.colors.surface
                Column {
                    id: actions
                    width: parent.width
                    Text {
                        objectName: "sheetTitle"
                        textFormat: Text.PlainText
                        width: parent.width
                        padding: 14
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: root.title
                        color: root.theme.colors.onSurfaceVariant
                        font: root.theme.font("bodySmall")
                    }
                    Rectangle { width: parent.width; height: 1; color: root.theme.colors.outlineVariant }
                    SheetButton {
                        objectName: "sheetResend"
                        text: root.resendText
                        onClicked: root.choose(1)
                    }
                    Rectangle { width: parent.width; height: 1; color: root.theme.colors.outlineVariant }
                    SheetButton {
                        objectName: "sheetDelete"
                        text: root.deleteText
                        textColor: root.theme.colors.error
                        onClicked: root.choose(2)
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 56
                radius: 14
                color: root.theme.colors.surface
                SheetButton {
                    objectName: "sheetCancel"
                    text: root.cancelText
                    font.bold: true
                    onClicked: root.choose(0)
                }
            }
        }
    }
}
