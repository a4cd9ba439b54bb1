import QtQuick
import Quillorane.UiToolkit

// The line between the rows of a divided list.
Rectangle {
    implicitWidth: 360
    implicitHeight: 1
    color: QLTheme.theme.colors.divider
}
