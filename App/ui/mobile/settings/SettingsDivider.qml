import QtQuick
import Quillorane.UiToolkit

// The line between two rows of a settings list.
Rectangle {
    implicitWidth: 360
    implicitHeight: 1
    color: QLTheme.theme.colors.divider
}
