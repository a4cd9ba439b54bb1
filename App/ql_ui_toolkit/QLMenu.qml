import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A pop-up menu in the theme's colours, light or dark: its entries (MenuItem) take the text, icon and
// highlight colours from its palette. The keyboard walks it with the arrows; Return chooses.
Menu {
    id: root

    // Closed, it gives the keyboard back to what opened it.
    QLFocusReturn.enabled: true
    // Hidden with its page while another page is in front, and shown again with it.
    QLPageLayer.enabled: true

    palette.window: QLTheme.theme.colors.dialogBackground
    palette.windowText: QLTheme.theme.colors.onSurface
    palette.base: QLTheme.theme.colors.dialogBackground
    palette.text: QLTheme.theme.colors.onSurface
    palette.button: QLTheme.theme.colors.dialogBackground
    palette.buttonText: QLTheme.theme.colors.onSurface
    palette.light: QLTheme.theme.colors.surfaceVariant
    palette.midlight: QLTheme.theme.colors.surfaceVariant
    palette.mid: QLTheme.theme.colors.outline
    palette.dark: QLTheme.theme.colors.outline
    palette.highlight: QLTheme.theme.colors.primary
    palette.highlightedText: QLTheme.theme.colors.onPrimary
}
