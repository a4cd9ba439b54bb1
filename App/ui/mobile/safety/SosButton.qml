import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The round SOS button: a disc of the given diameter with a diagonal gradient from 0xFFC56003 (bottom
// left) to 0xFFFF1F00 (top right), slightly raised, holding the white extra-bold "SOS" label. Pressing
// it (a click, or Space / Enter while it has the keyboard focus) emits `activated`; a button that is
// not `interactive` takes presses without acting and takes no keyboard focus.
Item {
    id: root
    objectName: "sosButton"

    activeFocusOnTab: interactive
    Keys.onSpacePressed: if (root.interactive) root.activated()
    Keys.onReturnPressed: if (root.interactive) root.activated()
    Keys.onEnterPressed: if (root.interactive) root.activated()

    property real size: 60
    property string labelStyle: "titleMedium"
    property bool interactive: true
    readonly property color startColor: "#C56003"
    readonly property color endColor: "#FF1F00"

    signal activated()

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    // Elevation 2: a soft shadow just below the disc.
    Rectangle {
        x: 0
        y: 1.5
        width: root.size
        height: root.size
        radius: width / 2
        color: "#40000000"
    }

    Canvas {
        id: disc
        objectName: "sosButtonDisc"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const gradient = ctx.createLinearGradient(0, height, width, 0)
            gradient.addColorStop(0, root.startColor)
            gradient.addColorStop(1, root.endColor)
            ctx.fillStyle = gradient
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI)
            ctx.fill()
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    Text {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: Localization.l10n.sos
        color: "white"
        font.family: QLTheme.theme.font(root.labelStyle).family
        font.pixelSize: Math.max(8, QLTheme.theme.font(root.labelStyle).pixelSize)
        font.weight: Font.ExtraBold
    }

    QLFocusRing {
        objectName: "sosButtonFocusRing"
        outset: 4
        radius: width / 2
        visible: shown && root.interactive
    }

    MouseArea {
        objectName: "sosButtonArea"
        anchors.fill: parent
        cursorShape: root.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (root.interactive) root.activated()
    }
}
