import QtQuick
import Quillorane.UiToolkit

// A text field of the reply and new-message forms: the label floating inside a rounded frame (radius
// 24) filled with the screen's background colour; single-line, or 3 to 5 visible lines when
// `multiLine`. `text` follows what is typed; setting it replaces the field's text.
Item {
    id: root

    property string label: ""
    property string text: ""
    property bool multiLine: false
    readonly property alias editor: editor
    readonly property real lineHeight: editorMetrics.height
    readonly property int visibleLines: multiLine ? Math.min(5, Math.max(3, editor.lineCount)) : 1

    implicitWidth: 300
    implicitHeight: frame.height

    onTextChanged: if (editor.text !== text) editor.text = text

    FontMetrics {
        id: editorMetrics
        font: QLTheme.theme.font("bodyLarge")
    }

    Rectangle {
        id: frame
        width: root.width
        height: 24 + root.visibleLines * root.lineHeight + 12
        radius: 24
        color: QLTheme.theme.colors.background
        border.width: editor.activeFocus ? 2 : 1
        border.color: {
            if (editor.activeFocus)
                return QLTheme.theme.colors.primary
            const themed = QLTheme.theme.color("inputDecoration", "border", 0)
            return themed.valid ? themed : QLTheme.theme.colors.onSurfaceVariant
        }

        Text {
            objectName: "label"
            x: 20
            y: 6
            text: root.label
            font.family: QLTheme.theme.fontFamily
            font.pixelSize: 12
            color: editor.activeFocus ? QLTheme.theme.colors.primary : QLTheme.theme.colors.onSurfaceVariant
        }

        Flickable {
            id: flick
            x: 20
            y: 24
            width: frame.width - 40
            height: frame.height - 30
            clip: true
            contentWidth: width
            contentHeight: editor.implicitHeight
            interactive: root.multiLine
            boundsBehavior: Flickable.StopAtBounds

            TextEdit {
                id: editor
                objectName: "Auto_TextField_reply-comment"
                width: flick.width
                wrapMode: root.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.colors.onSurface
                selectByMouse: true
                selectionColor: QLTheme.theme.colors.primary
                text: root.text
                onTextChanged: {
                    if (!root.multiLine && text.indexOf("\n") >= 0) {
                        text = text.replace(/\n/g, "")
                        return
                    }
                    if (root.text !== text)
                        root.text = text
                }
                // One line: Return does not break it.
                Keys.onReturnPressed: function (event) { event.accepted = !root.multiLine }
                Keys.onEnterPressed: function (event) { event.accepted = !root.multiLine }
                onCursorRectangleChanged: {
                    if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                        flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
                    else if (cursorRectangle.y < flick.contentY)
                        flick.contentY = cursorRectangle.y
                }
            }
        }

        TapHandler {
            onTapped: editor.forceActiveFocus()
        }
    }
}
