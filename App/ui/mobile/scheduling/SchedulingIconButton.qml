import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A 40 by 40 icon button of the scheduling pages, with an optional tooltip.
Item {
    id: root

    property string icon: ""
    property string tooltip: ""
    property color iconColor: QLTheme.theme.colors.onSurface
    signal clicked()

    implicitWidth: 40
    implicitHeight: 40
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: QLTheme.theme.colors.onSurface
        opacity: hover.hovered ? 0.08 : 0
    }
    QLSvg {
        anchors.centerIn: parent
        width: 24
        height: 24
        source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/" + root.icon + ".svg"
        color: root.iconColor
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: root.clicked() }
    ToolTip.visible: root.tooltip !== "" && hover.hovered
    ToolTip.text: root.tooltip
}
