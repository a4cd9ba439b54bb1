import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging.L10n

// The whole of a long message, as plain text that scrolls and can be selected; "Close" closes it.
// A row shows such a text cut; this is laid out only when the member asks for it.
Rectangle {
    id: root
    objectName: "qlFullTextDialog"

    property string text
    readonly property var theme: QLTheme.theme
    readonly property var l10n: ChatLocalization.l10n

    signal closeRequested()

    // Shown over the window, outside the page: it mirrors by itself.
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    // At most 520 × 560, and 16 px inside the window on each side (the window may be narrower).
    width: Window.width > 0 ? Math.min(520, Window.width - 32) : 520
    height: Window.height > 0 ? Math.min(560, Window.height - 32) : 560
    radius: 24
    color: root.theme.colors.dialogBackground

    Flickable {
        id: flick
        objectName: "fullTextFlick"
        x: 24
        y: 24
        width: parent.width - 48
        height: parent.height - 24 - 52
        clip: true
        contentWidth: width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        TextEdit {
            id: body
            objectName: "fullText"
            width: flick.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: root.text
            color: root.theme.colors.onSurface
            font: root.theme.font("bodyMedium")
        }
    }

    Item {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52
        Button {
            id: closeButton
            objectName: "fullTextClose"
            flat: true
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.l10n.close
            onClicked: root.closeRequested()
            contentItem: Text {
                textFormat: Text.PlainText
                text: closeButton.text
                color: root.theme.colors.primary
                font: root.theme.font("labelLarge")
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
