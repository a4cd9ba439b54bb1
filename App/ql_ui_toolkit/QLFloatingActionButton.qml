import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// A regular floating pressAction button with an optional caption below; drawn at 0.38 opacity when
// disabled, when its pressAction is not connected.
Column {
    id: root

    property Component icon
    property string caption: ""
    property color backgroundColor: QLTheme.theme.color("floatingActionButton", "background", 0)
    property bool enabled: true
    property var pressAction: null
    // Tells several buttons of one page apart during page transitions.
    property string heroTag: ""
    property real radius: QLTheme.theme.value("floatingActionButton", "radius") || 16

    spacing: 8

    T.RoundButton {
        id: button
        anchors.horizontalCenter: parent.horizontalCenter
        implicitWidth: 56
        implicitHeight: 56
        enabled: root.enabled
        opacity: root.enabled ? 1 : 0.38
        hoverEnabled: true
        background: Rectangle {
            radius: Math.min(root.radius, width / 2)
            color: root.backgroundColor
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: QLTheme.theme.color("floatingActionButton", "splash", 0)
                visible: button.down
            }
        }
        contentItem: Item {
            Loader {
                anchors.centerIn: parent
                sourceComponent: root.icon
            }
        }
        onClicked: if (root.enabled && typeof root.pressAction === "function") root.pressAction()
    }

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.caption.length > 0
        text: root.caption
        font: QLTheme.theme.font("titleSmall")
        color: QLTheme.theme.textColor("titleSmall")
        opacity: root.enabled ? 1 : 0.38
    }
}
