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
        textFormat: Text.PlainText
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
        // The control draws itself from its palette: give it the theme's, light or dark.
        palette.button: QLTheme.theme.colors.surface
        palette.buttonText: QLTheme.theme.colors.onSurface
        palette.text: QLTheme.theme.colors.onSurface
        palette.windowText: QLTheme.theme.colors.onSurface
        palette.window: QLTheme.theme.colors.dialogBackground
        palette.base: QLTheme.theme.colors.dialogBackground
        palette.light: QLTheme.theme.colors.surfaceVariant
        palette.midlight: QLTheme.theme.colors.surfaceVariant
        palette.mid: QLTheme.theme.colors.outline
        palette.dark: QLTheme.theme.colors.onSurfaceVariant
        palette.highlight: QLTheme.theme.colors.primary
        palette.highlightedText: QLTheme.theme.colors.onPrimary
    }
}
