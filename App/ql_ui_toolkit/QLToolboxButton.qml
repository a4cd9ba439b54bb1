import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import "AsyncAction.js" as AsyncAction

// A square tile: an icon box (size − 24, corner radius size / 5) on a raised surface (elevation 1),
// filled with a colour or a gradient from the bottom-left to the top-right, its icon clipped to the
// box's rounded shape; the label under it, an optional badge at the top-right.
// A tap runs the action; while it runs the box shows a spinner and further taps are ignored.
T.AbstractButton {
    id: root

    property var pressAction: null
    property string label: ""
    property real size: 100
    // A list of colours for the gradient; when empty, `backgroundColor` fills the box.
    property var colors: []
    property color backgroundColor: "white"
    property Component badgeContent
    property color badgeBackgroundColor: "#FFE5E8EF"
    property bool busy: false
    // The icon: items declared inside the tile go into the icon box.
    default property alias iconContent: iconHolder.data

    readonly property real boxSize: size - 24
    readonly property real cornerRadius: size / 5

    signal failed(var error)

    implicitWidth: size
    implicitHeight: column.implicitHeight
    hoverEnabled: true

    // Return and Enter press it as Space does.
    Keys.onReturnPressed: function (event) { if (!event.isAutoRepeat) root.clicked() }
    Keys.onEnterPressed: function (event) { if (!event.isAutoRepeat) root.clicked() }

    onClicked: {
        if (busy)
            return
        busy = true
        AsyncAction.run(pressAction || function () {}, function () { if (root) root.busy = false },
                        function (error) { if (root) root.failed(error) })
    }

    contentItem: Item {}

    Column {
        id: column
        anchors.centerIn: parent
        width: root.size

        Item {
            width: root.size
            height: root.boxSize + 24
            Item {
                id: box
                anchors.centerIn: parent
                width: root.boxSize
                height: root.boxSize

                QLRaisedSurface {
                    objectName: "toolboxSurface"
                    anchors.fill: parent
                    anchors.margins: -shadowMargin
                    radius: root.cornerRadius
                }
                Canvas {
                    id: fill
                    anchors.fill: parent
                    property var colorList: root.colors
                    property color plain: root.backgroundColor
                    onColorListChanged: requestPaint()
                    onPlainChanged: requestPaint()
                    onWidthChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const r = root.cornerRadius
                        ctx.beginPath()
                        ctx.roundedRect(0, 0, width, height, r, r)
                        ctx.closePath()
                        const n = colorList ? colorList.length : 0
                        if (n > 0) {
                            // Bottom-left corner to the top-right one.
                            const g = ctx.createLinearGradient(0, height, width, 0)
                            for (let i = 0; i < n; ++i)
                                g.addColorStop(n === 1 ? 0 : i / (n - 1), colorList[i])
                            ctx.fillStyle = g
                        } else {
                            ctx.fillStyle = plain
                        }
                        ctx.fill()
                    }
                }
                Item {
                    id: iconHolder
                    objectName: "toolboxIcon"
                    anchors.fill: parent
                    visible: !root.busy
                    layer.enabled: true
                    layer.textureMirroring: ShaderEffectSource.NoMirroring
                    layer.effect: QLRoundedClip { radius: root.cornerRadius }
                }
                QlCircleProgressIndicator {
                    anchors.centerIn: parent
                    visible: root.busy
                    width: 22
                    height: 22
                    strokeWidth: 4
                    color: "white"
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            width: root.size
            text: root.label
            font: QLTheme.theme.font("labelMedium")
            color: QLTheme.theme.textColor("labelMedium")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            bottomPadding: 8
        }
    }

    Rectangle {
        visible: root.badgeContent !== null
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.rightMargin: 4
        height: 24
        width: Math.max(24, badgeLoader.implicitWidth + 16)
        radius: 12
        color: root.badgeBackgroundColor
        Loader {
            id: badgeLoader
            anchors.centerIn: parent
            sourceComponent: root.badgeContent
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: QLTheme.theme.colors.onSurface
        opacity: root.down ? 0.1 : root.hovered ? 0.04 : 0
    }

    QLFocusRing {
        radius: root.cornerRadius
    }
}
