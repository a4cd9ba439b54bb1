import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// The four-digit PIN entry: a flexible space, a field 232 wide of `length` boxes (radius 8) in the
// theme's primary colour (the error colour while `error`), each digit hidden behind a small white dot,
// and, right of it, a cross that empties the entry and focuses it again, shown while it is not empty.
// Digits only, with a numeric input hint. `validator` (text → message, or empty) is asked as the member
// types and its message shows under the boxes; `edited` gets every new text and `completed` the text
// once all digits are in.
Item {
    id: root
    objectName: "qlPinCode"

    property var validator: null
    property bool error: false
    property int length: 4
    readonly property alias text: input.text
    readonly property string message: root.validator ? (root.validator(input.text) || "") : ""
    readonly property color boxColor: root.error ? QLTheme.theme.colors.error : QLTheme.theme.colors.primary

    signal edited(string text)
    signal completed(string text)

    function clear() {
        input.clear()
        input.forceActiveFocus()
    }
    function focusEntry() { input.forceActiveFocus() }
    function dropFocus() { input.focus = false }

    implicitWidth: 232 + 2 * 48
    implicitHeight: boxes.height + (messageText.visible ? messageText.height + 6 : 0)

    Item {
        id: field
        objectName: "pinField"
        width: 232
        height: boxes.height
        anchors.horizontalCenter: parent.horizontalCenter

        Row {
            id: boxes
            spacing: (field.width - root.length * 48) / Math.max(1, root.length - 1)
            Repeater {
                model: root.length
                Rectangle {
                    objectName: "pinBox" + index
                    width: 48
                    height: 56
                    radius: 8
                    color: root.boxColor
                    border.width: input.activeFocus && index === Math.min(input.length, root.length - 1) ? 2 : 0
                    border.color: QLTheme.theme.colors.onSurface
                    Rectangle {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        radius: 6
                        color: "white"
                        visible: index < input.length
                    }
                }
            }
        }

        // The digits themselves are never drawn.
        TextInput {
            id: input
            objectName: "pinInput"
            anchors.fill: parent
            opacity: 0
            // Tab comes back to the entry after leaving it (a text input takes no Tab by default).
            activeFocusOnTab: true
            cursorVisible: false
            maximumLength: root.length
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            onTextEdited: {
                root.edited(text)
                if (text.length === root.length)
                    root.completed(text)
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: input.forceActiveFocus()
        }
    }

    AbstractButton {
        objectName: "pinClear"
        visible: input.length > 0
        width: 32
        height: 32
        anchors.left: field.right
        anchors.leftMargin: 8
        anchors.verticalCenter: field.verticalCenter
        contentItem: QLSvg {
            source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/clear.svg"
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        onClicked: {
            root.clear()
            root.edited("")
        }
    }

    Text {
        id: messageText
        objectName: "pinMessage"
        textFormat: Text.PlainText
        visible: text.length > 0
        anchors.top: field.bottom
        anchors.topMargin: 6
        anchors.horizontalCenter: field.horizontalCenter
        width: field.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.message
        color: QLTheme.theme.colors.error
        font: QLTheme.theme.font("bodySmall")
    }
}
