import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging.L10n

// The whole of a long message, as plain text that scrolls and can be selected; "Close" closes it.
// A row shows such a text cut; this is laid out only when the member asks for it. A very long text
// (up to a megabyte) is shown in pieces of a list, so only the pieces in view are laid out, never the
// whole at once; each piece can be selected.
Rectangle {
    id: root
    objectName: "qlFullTextDialog"

    property string text
    readonly property var theme: QLTheme.theme
    readonly property var l10n: ChatLocalization.l10n

    signal closeRequested()

    // Above this many characters the text is shown in pieces of about `pieceCharacters`.
    readonly property int wholeCharacters: 20000
    readonly property int pieceCharacters: 3000
    readonly property bool inPieces: root.text.length > root.wholeCharacters

    // Pieces end at a line break (dropped: the next piece starts a line), else at a blank, else
    // after `pieceCharacters`, never inside a surrogate pair.
    function piecesOf(text) {
        const pieces = []
        let start = 0
        while (start < text.length) {
            let end = Math.min(text.length, start + root.pieceCharacters)
            let next = end
            if (end < text.length) {
                const window = text.substring(start, end)
                const lineBreak = window.lastIndexOf("\n")
                const blank = window.lastIndexOf(" ")
                if (lineBreak > root.pieceCharacters / 2) {
                    end = start + lineBreak
                    next = end + 1
                } else if (blank > root.pieceCharacters / 2) {
                    end = start + blank + 1
                    next = end
                } else {
                    const unit = text.charCodeAt(end - 1)
                    if (unit >= 0xD800 && unit <= 0xDBFF)
                        end -= 1
                    next = end
                }
            }
            pieces.push(text.substring(start, end))
            start = next
        }
        return pieces
    }

    // Shown over the window, outside the page: it mirrors by itself.
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    // At most 520 × 560, and 16 px inside the window on each side (the window may be narrower).
    width: Window.width > 0 ? Math.min(520, Window.width - 32) : 520
    height: Window.height > 0 ? Math.min(560, Window.height - 32) : 560
    radius: 24
    color: root.theme.colors.dialogBackground

    ListView {
        id: pieces
        objectName: "fullTextPieces"
        visible: root.inPieces
        x: 24
        y: 24
        width: parent.width - 48
        height: parent.height - 24 - 52
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: root.inPieces ? root.piecesOf(root.text) : []
        delegate: TextEdit {
            required property string modelData
            objectName: "fullTextPiece"
            width: pieces.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: modelData
            color: root.theme.colors.onSurface
            font: root.theme.font("bodyMedium")
        }
    }

    Flickable {
        id: flick
        objectName: "fullTextFlick"
        visible: !root.inPieces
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
            text: root.inPieces ? "" : root.text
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
