import QtQuick
import Quillorane.UiToolkit

// A regular floating action button with an optional caption below. The disc and its caption are one
// button: a click on either (under a pointer cursor), or Space / Enter / Return while it has the
// keyboard focus (Tab reaches it), runs pressAction. Drawn at 0.38 opacity when disabled.
Item {
    id: root

    property Component icon
    property string caption: ""
    property color backgroundColor: QLTheme.theme.color("floatingActionButton", "background", 0)
    property var pressAction: null
    // Tells several buttons of one page apart during page transitions.
    property string heroTag: ""
    property real radius: QLTheme.theme.value("floatingActionButton", "radius") || 16
    property real spacing: 8

    readonly property real discSize: 56
    readonly property bool down: area.pressed

    function activate() {
        if (enabled && typeof pressAction === "function")
            pressAction()
    }

    implicitWidth: Math.max(discSize, captionText.visible ? captionText.implicitWidth : 0)
    implicitHeight: discSize + (captionText.visible ? spacing + captionText.implicitHeight : 0)
    width: implicitWidth
    height: implicitHeight
    opacity: enabled ? 1 : 0.38
    activeFocusOnTab: enabled

    Keys.onSpacePressed: root.activate()
    Keys.onReturnPressed: root.activate()
    Keys.onEnterPressed: root.activate()

    Rectangle {
        id: disc
        objectName: "floatingActionDisc"
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.discSize
        height: root.discSize
        radius: Math.min(root.radius, width / 2)
        color: root.backgroundColor
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: QLTheme.theme.color("floatingActionButton", "splash", 0)
            visible: root.down
        }
        QLFocusRing {
            objectName: "floatingActionFocusRing"
            target: root
            outset: 4
            radius: parent.radius + 4
        }
        Loader {
            anchors.centerIn: parent
            sourceComponent: root.icon
        }
    }

    Text {
        id: captionText
        objectName: "floatingActionCaption"
        textFormat: Text.PlainText
        anchors.top: disc.bottom
        anchors.topMargin: root.spacing
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.caption.length > 0
        text: root.caption
        font: QLTheme.theme.font("titleSmall")
        color: QLTheme.theme.textColor("titleSmall")
    }

    // Over the disc, the caption and the space between: one target.
    MouseArea {
        id: area
        objectName: "floatingActionArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activate()
    }
}
