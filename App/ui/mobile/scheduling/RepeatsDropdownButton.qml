import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A 200 wide picker of the repeat card: its label above the choices; the shown choice follows the
// editor state.
Column {
    id: root

    property string label: ""
    property var choices: []
    property int currentIndex: 0
    signal chosen(int index)

    width: 200
    spacing: 2
    Text {
        text: root.label
        font: QLTheme.theme.font("labelMedium")
        color: QLTheme.theme.colors.onSurfaceVariant
    }
    ComboBox {
        id: box
        width: root.width
        model: root.choices
        currentIndex: Math.min(root.currentIndex, root.choices.length - 1)
        onActivated: function (index) { root.chosen(index) }
    }
}
