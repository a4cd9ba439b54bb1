import QtQuick
import Quillorane.UiToolkit

// A labelled value of a details sheet: the label in capitals over the value; `link` underlines the
// value and makes it tappable; `leftToRight` shows a number, code or time isolated left to right.
Column {
    id: root

    property string label: ""
    property string value: ""
    property bool link: false
    property bool bold: false
    property bool leftToRight: false

    signal activated()

    spacing: 2
    Text {
        textFormat: Text.PlainText
        width: root.width
        text: root.label.toUpperCase()
        font: QLTheme.theme.font("labelMedium")
        color: QLTheme.theme.colors.onSurfaceVariant
    }
    Text {
        textFormat: Text.PlainText
        width: root.width
        text: root.leftToRight ? QLBidi.ltr(root.value) : root.value
        wrapMode: Text.Wrap
        font: {
            const f = QLTheme.theme.font("bodyLarge")
            f.underline = root.link
            f.bold = root.bold
            return f
        }
        color: root.link ? QLTheme.theme.colors.primary : QLTheme.theme.textColor("bodyLarge")
        QLTapArea {
            objectName: "sheetLink"
            anchors.fill: parent
            enabled: root.link
            cursorShape: Qt.PointingHandCursor
            Accessible.role: Accessible.Link
            Accessible.name: root.value
            onClicked: root.activated()
        }
    }
}
