import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit

// A progress ring: with a value (0…1) it shows how much is left, without one it spins. The track is
// drawn only when a background colour is given; the arc defaults to the theme's primary colour.
// The ring is painted in a centred square of at least `minimumSize` (36), also when the item is
// given less room; layouts give it at least that much. A holder that fixes a smaller box for it (a
// spinner of 18 or 22) sets `minimumSize` to 0.
Item {
    id: root

    // A number from 0 to 1, or undefined for the endless spinner.
    property var value: undefined
    property color color: QLTheme.theme.colors.primary
    property color backgroundColor: "transparent"
    property real strokeWidth: 4
    property real minimumSize: 36

    readonly property bool determinate: typeof value === "number" && !isNaN(value)

    implicitWidth: minimumSize
    implicitHeight: minimumSize
    Layout.minimumWidth: minimumSize
    Layout.minimumHeight: minimumSize

    Accessible.role: Accessible.ProgressBar
    Accessible.description: determinate ? Math.round(value * 100) + "%" : ""

    CircularProgressPainter {
        id: painter
        objectName: "ringPainter"
        anchors.centerIn: parent
        width: Math.max(root.minimumSize, Math.min(root.width, root.height))
        height: width
        value: root.determinate ? root.value : NaN
        color: root.color
        trackColor: root.backgroundColor
        strokeWidth: root.strokeWidth

        // One cycle of 1333 × 2222 ms: the arc's path repeats 2222 times, its rotation 1333 times.
        NumberAnimation on progress {
            from: 0
            to: 1
            duration: 2961926
            loops: Animation.Infinite
            running: !root.determinate && root.visible
        }
    }
}
