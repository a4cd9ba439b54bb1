import QtQuick
import Quillorane.UiToolkit

// One end of a segment in its details sheet: the label in capitals, then indented the date (bold), the
// time with its zone label, the place and the city line.
Column {
    id: root

    property string label: ""
    // date, time, zone, place, city
    property var block: ({})

    spacing: 2
    Text {
        textFormat: Text.PlainText
        width: root.width
        text: root.label.toUpperCase()
        font: QLTheme.theme.font("labelMedium")
        color: QLTheme.theme.colors.onSurfaceVariant
    }
    Column {
        x: 16
        width: root.width - 16
        spacing: 2
        Text {
            objectName: "blockDate"
            textFormat: Text.PlainText
            width: parent.width
            text: root.block.date || ""
            wrapMode: Text.Wrap
            font: { const f = QLTheme.theme.font("bodyLarge"); f.bold = true; return f }
            color: QLTheme.theme.textColor("bodyLarge")
        }
        Text {
            objectName: "blockTime"
            width: parent.width
            textFormat: Text.StyledText
            text: (root.block.time || "") + " <b>" + escaped(root.block.zone || "") + "</b>"
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
            function escaped(t) { return t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.block.place || ""
            elide: Text.ElideRight
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            visible: text !== ""
            text: root.block.city || ""
            elide: Text.ElideRight
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }
}
