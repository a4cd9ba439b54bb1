import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// A text field of one line or several, drawn by the theme's input decoration as QLTextInputFrame is:
// the border and fill of a QLInputBorder (radius 30, limited to half the height), the label inside it
// at the top, the text below. With `multiLine` the text wraps and 3 to 5 lines show (`minimumLines`,
// `maximumLines`), scrolling past them; without, Return does not break the line and line breaks that
// are pasted in are dropped. `text` follows what is typed; setting it replaces the field's text.
Item {
    id: root

    property string label: ""
    property string text: ""
    property bool multiLine: false
    property int minimumLines: 3
    property int maximumLines: 5
    // The editor's object name (automation ids).
    property string inputName: "input"
    readonly property alias editor: input

    // The app's theme unless a page that always shows one theme sets it (QLTheme.darkTheme).
    property var theme: QLTheme.theme
    readonly property real lineHeight: metrics.height
    readonly property int visibleLines: multiLine ? Math.min(maximumLines, Math.max(minimumLines, input.lineCount)) : 1
    readonly property int states: (!root.enabled ? QLState.Disabled : 0)
                                  | (hover.hovered ? QLState.Hovered : 0)
                                  | (input.activeFocus ? QLState.Focused : 0)
    readonly property real padding: theme.value("inputDecoration", "paddingHorizontal") ?? 20

    // Gives the focus to the next (or previous) item of the window's Tab chain; false when there is none.
    function moveFocus(forward) {
        const next = input.nextItemInFocusChain(forward)
        if (!next || next === input)
            return false
        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        return true
    }

    function themed(property, fallback) {
        const c = theme.color("inputDecoration", property, states)
        return c.valid ? c : fallback
    }

    implicitWidth: 300
    implicitHeight: 24 + visibleLines * lineHeight + 12

    onTextChanged: if (input.text !== text) input.text = text

    FontMetrics {
        id: metrics
        font: root.theme.font("bodyLarge")
    }

    HoverHandler { id: hover }

    QLInputBorderPainter {
        objectName: "inputBorder"
        anchors.fill: parent
        anchors.margins: -outset
        radius: root.theme.value("inputDecoration", "radius") ?? 30
        color: root.themed("border", root.theme.colors.outline)
        borderWidth: root.theme.lineWidth("inputDecoration", "border", root.states)
        fillColor: root.themed("fill", "transparent")
    }

    Text {
        objectName: "label"
        textFormat: Text.PlainText
        x: root.padding
        y: 6
        width: root.width - 2 * root.padding
        elide: Text.ElideRight
        visible: text.length > 0
        text: root.label
        font.family: root.theme.fontFamily
        font.pixelSize: 12
        font.weight: root.theme.font("bodyLarge").weight
        color: root.themed("label", root.theme.textColor("bodyLarge"))
    }

    Flickable {
        id: flick
        x: root.padding
        y: 24
        width: root.width - 2 * root.padding
        height: root.height - 30
        clip: true
        contentWidth: width
        contentHeight: input.height
        interactive: root.multiLine
        boundsBehavior: Flickable.StopAtBounds

        T.TextArea {
            id: input
            objectName: root.inputName
            width: flick.width
            // The wrapped lines' height: the implicit height stays that of one unwrapped line, and the
            // text past it was not drawn.
            height: Math.max(implicitHeight, contentHeight + topPadding + bottomPadding)
            padding: 0
            wrapMode: root.multiLine ? TextEdit.Wrap : TextEdit.NoWrap
            font: root.theme.font("bodyLarge")
            color: root.enabled ? root.theme.textColor("bodyLarge") : root.themed("hint", root.theme.textColor("bodyLarge"))
            selectByMouse: true
            selectionColor: root.theme.colors.primary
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
            // Tab and Shift+Tab move the focus on, as in any other field: no tab is typed into the text.
            Keys.onTabPressed: function (event) { event.accepted = root.moveFocus(true) }
            Keys.onBacktabPressed: function (event) { event.accepted = root.moveFocus(false) }
            onCursorRectangleChanged: {
                if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                    flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
                else if (cursorRectangle.y < flick.contentY)
                    flick.contentY = cursorRectangle.y
            }
        }
    }

    TapHandler {
        onTapped: input.forceActiveFocus()
    }
}
