import QtQuick
import Quillorane.UiToolkit

// A destination's icon: the vector image 18 wide, tinted with the on-surface colour, centred in a box
// 30 wide.
Item {
    id: root
    property url source
    property color tint: QLTheme.theme.colors.onSurface

    implicitWidth: 30
    implicitHeight: 24

    QLSvg {
        anchors.centerIn: parent
        width: 18
        height: 18
        source: root.source
        color: root.tint
    }
}
