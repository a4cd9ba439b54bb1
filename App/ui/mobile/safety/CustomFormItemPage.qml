import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety

// One page of a custom form: the item's label (a red "* " when required), its instruction in upper
// case and the control of its kind. An unsupported item's page is empty.
Item {
    id: root

    // The form's model and this item's row in it, with the row's roles.
    property var form
    property int row: -1
    property string kind: ""
    property string name: ""
    property bool supported: false
    property bool required: false
    property string instruction: ""
    property var values: []
    property string firstValue: ""
    property var options: []
    property int maxLength: 0
    property int maxLines: 100
    property bool singleLine: false

    readonly property bool textKind: kind === "Textbox" || kind === "Textarea"

    // Gives the keyboard to the page's first control (the text field, the first choice, the date),
    // as Tab would, so that its focus shows. False when the page has none.
    function focusFirst() {
        const first = firstTabStop(control.item)
        if (!first)
            return false
        first.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function firstTabStop(item) {
        if (!item || !item.visible || !item.enabled)
            return null
        if (item.activeFocusOnTab)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = firstTabStop(item.children[i])
            if (found)
                return found
        }
        return null
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        anchors.margins: 20
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        visible: root.supported

        Column {
            id: column
            width: scroll.width
            spacing: 12

            Text {
                objectName: "customFormItemLabel"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                font: QLTheme.theme.font("titleMedium")
                color: QLTheme.theme.colors.onSurface
                text: (root.required ? "<font color=\"" + QLTheme.theme.colors.error + "\">* </font>" : "")
                      + root.name.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            }

            Text {
                objectName: "customFormInstruction"
                textFormat: Text.PlainText
                width: parent.width
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("labelLarge")
                color: QLTheme.theme.colors.onSurfaceVariant
                text: root.instruction
            }

            Loader {
                id: control
                width: parent.width
                active: root.supported
                sourceComponent: root.textKind ? textControl
                                 : root.kind === "Single" ? singleControl
                                 : root.kind === "Multiple" ? multipleControl
                                 : root.kind === "Date" ? dateControl : null
            }
        }
    }

    Component {
        id: textControl
        Column {
            spacing: 4
            Rectangle {
                width: parent.width
                height: Math.min(Math.max(field.implicitHeight, 48), root.height * 0.6)
                radius: 8
                color: "transparent"
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? QLTheme.theme.colors.primary : QLTheme.theme.colors.outline

                Flickable {
                    id: fieldScroll
                    anchors.fill: parent
                    anchors.margins: 2
                    contentWidth: width
                    contentHeight: field.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    T.TextArea {
                        id: field
                        objectName: "customFormTextField"
                        width: fieldScroll.width
                        padding: 12
                        wrapMode: root.singleLine ? TextEdit.NoWrap : TextEdit.Wrap
                        font: QLTheme.theme.font("bodyLarge")
                        color: QLTheme.theme.colors.onSurface
                        selectionColor: QLTheme.theme.colors.primary
                        selectedTextColor: QLTheme.theme.colors.onPrimary
                        // Grows to the item's number of lines, then scrolls.
                        implicitHeight: Math.min(contentHeight, fontMetrics.lineSpacing * root.maxLines) + topPadding + bottomPadding
                        Component.onCompleted: text = root.firstValue
                        onCursorRectangleChanged: {
                            if (cursorRectangle.y < fieldScroll.contentY)
                                fieldScroll.contentY = cursorRectangle.y
                            else if (cursorRectangle.y + cursorRectangle.height > fieldScroll.contentY + fieldScroll.height)
                                fieldScroll.contentY = cursorRectangle.y + cursorRectangle.height - fieldScroll.height
                        }
                        onTextChanged: {
                            let next = text
                            // A one-line field takes no line break.
                            if (root.singleLine && next.indexOf("\n") >= 0)
                                next = next.replace(/\n/g, "")
                            const kept = root.form.setText(root.row, next)
                            if (kept !== text) {
                                text = kept
                                cursorPosition = kept.length
                            }
                        }
                        // Tab and Shift+Tab move the focus on, as in any other field: no tab is typed into the answer.
                        Keys.onTabPressed: function (event) { event.accepted = field.moveFocus(true) }
                        Keys.onBacktabPressed: function (event) { event.accepted = field.moveFocus(false) }
                        function moveFocus(forward) {
                            const next = nextItemInFocusChain(forward)
                            if (!next || next === field)
                                return false
                            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                            return true
                        }
                        FontMetrics {
                            id: fontMetrics
                            font: field.font
                        }
                    }
                }
            }
            Text {
                objectName: "customFormTextCounter"
                textFormat: Text.PlainText
                visible: root.maxLength > 0
                anchors.right: parent.right
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
                text: QLBidi.ltr(field.length + "/" + root.maxLength)
            }
        }
    }

    Component {
        id: singleControl
        Column {
            Repeater {
                model: root.options
                QLRadioListRow {
                    objectName: "customFormOption"
                    width: parent ? parent.width : 0
                    title: modelData
                    value: modelData
                    groupValue: root.firstValue
                    changeAction: function (text) { root.form.choose(root.row, text) }
                }
            }
        }
    }

    Component {
        id: multipleControl
        Column {
            Repeater {
                model: root.options
                T.CheckBox {
                    id: box
                    objectName: "customFormCheck"
                    width: parent ? parent.width : 0
                    implicitHeight: 48
                    leftPadding: indicator.width + 16
                    text: modelData
                    checked: root.values.indexOf(modelData) >= 0
                    onToggled: root.form.toggle(root.row, modelData, checked)
                    QLFocusRing {}
                    indicator: Rectangle {
                        x: 4
                        y: (box.height - height) / 2
                        width: 20
                        height: 20
                        radius: 3
                        color: box.checked ? QLTheme.theme.colors.primary : "transparent"
                        border.width: 2
                        border.color: box.checked ? QLTheme.theme.colors.primary : QLTheme.theme.colors.onSurfaceVariant
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            visible: box.checked
                            text: "\u2713"
                            font.pixelSize: 14
                            font.bold: true
                            color: QLTheme.theme.colors.onPrimary
                        }
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: box.text
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.Wrap
                        font: QLTheme.theme.font("bodyLarge")
                        color: QLTheme.theme.colors.onSurface
                    }
                }
            }
        }
    }

    Component {
        id: dateControl
        Item {
            implicitHeight: dateField.implicitHeight
            QLDateField {
                id: dateField
                objectName: "customFormDateField"
                width: Math.min(parent.width, 320)
                pattern: root.form.datePattern
                firstDate: root.form.firstDate()
                lastDate: root.form.lastDate()
                initialDate: root.form.initialDate(root.row)
                calendarDate: root.form.today()
                label: Localization.l10n.date
                locale: Localization.localeName
                // An optional date may stay empty; emptied, it is no longer an answer.
                emptyAllowed: !root.required
                changeAction: function (day) { root.form.pickDate(root.row, day) }
                clearAction: function () { root.form.clearDate(root.row) }
            }
        }
    }
}
