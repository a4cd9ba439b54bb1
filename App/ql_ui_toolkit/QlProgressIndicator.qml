import QtQuick
import Quillorane.UiToolkit

// A 50 × 50 rounded box in the theme's background colour holding a spinner.
Rectangle {
    implicitWidth: 50
    implicitHeight: 50
    radius: Math.min(40, width / 2)
    color: QLTheme.theme.colors.background

    QLCircularProgressIndicator {
        anchors.centerIn: parent
        width: Math.min(parent.width, parent.height) * 0.7
        height: width
        minimumSize: 0
        strokeWidth: 4
    }
}
