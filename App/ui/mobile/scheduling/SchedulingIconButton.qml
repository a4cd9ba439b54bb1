import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit

// A 40 by 40 icon button of the scheduling pages, with an optional tooltip: Tab reaches it, Space and
// Return press it, and a ring marks it while it has the focus.
QLTapArea {
    id: root

    property string icon: ""
    property string tooltip: ""
    property color iconColor: QLTheme.theme.colors.onSurface

    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusRadius: width / 2
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: QLTheme.theme.colors.onSurface
        opacity: root.containsMouse ? 0.08 : 0
    }
    QLSvg {
        anchors.centerIn: parent
        width: 24
        height: 24
        source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/" + root.icon + ".svg"
        color: root.iconColor
    }
    ToolTip.visible: root.tooltip !== "" && (root.containsMouse || root.activeFocus)
    ToolTip.text: root.tooltip
}
