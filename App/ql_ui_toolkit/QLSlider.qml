import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// A slider that stops at its steps: a thin track filled in the primary colour up to the handle, a dot at
// every step and a round handle. Set `from`, `to` and `stepSize`; `moved` tells of the member's moves.
T.Slider {
    id: slider

    // The dots: one per step from `from` to `to`.
    readonly property int stops: stepSize > 0 ? Math.round((to - from) / stepSize) + 1 : 0

    implicitWidth: 200
    implicitHeight: 40
    snapMode: T.Slider.SnapAlways

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: QLTheme.theme.colors.outline
            opacity: 0.4
        }
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: QLTheme.theme.colors.primary
        }
        Repeater {
            model: slider.stops
            Rectangle {
                required property int index
                x: slider.stops > 1 ? index / (slider.stops - 1) * (parent.width - width) : 0
                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: 4
                radius: 2
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 20
        height: 20
        radius: 10
        color: QLTheme.theme.colors.primary
    }
}
