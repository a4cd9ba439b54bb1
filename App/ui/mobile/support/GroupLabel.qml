import QtQuick
import Quillorane.UiToolkit

// A group label of a settings list: the large label style in the primary colour, 16 of padding.
Item {
    id: root
    property string text: ""
    property real padding: 16

    implicitWidth: label.implicitWidth + 2 * padding
    implicitHeight: label.implicitHeight + 2 * padding

    Text {
        id: label
        textFormat: Text.PlainText
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        text: root.text
        wrapMode: Text.Wrap
        font: QLTheme.theme.font("labelLarge")
        color: QLTheme.theme.colors.primary
    }
}
