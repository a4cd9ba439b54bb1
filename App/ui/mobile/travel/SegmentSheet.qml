import QtQuick
import QtQuick.Controls
import Quillorane.Travel
import Quillorane.UiToolkit

// The modal sheet from the bottom of the window, up to its full height, with a row's details: the
// hotel sheet for a hotel row, the segment sheet for any other.
Popup {
    id: sheet

    property var row: ({})
    readonly property var details: row && row.details ? row.details : ({})
    readonly property Item body: bodyLoader.item

    objectName: "segmentSheet"
    parent: Overlay.overlay
    modal: true
    dim: true
    // Takes the keyboard while open, so that Escape reaches it and no key acts under it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    QLFocusReturn.enabled: true
    QLPageLayer.enabled: true
    width: Math.min(parent ? parent.width : 600, 600)
    height: Math.min(parent ? parent.height : 800, (body ? body.implicitHeight : 200) + 48)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 24

    function show(r) {
        row = r
        open()
    }

    SegmentActions { id: segmentActions }

    background: Rectangle {
        color: QLTheme.theme.colors.surface
        radius: 16
        // Set apart from a page of the same colour (the dark theme).
        border.width: 1
        border.color: QLTheme.theme.colors.outline
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 16
            color: parent.color
        }
    }

    contentItem: Flickable {
        clip: true
        contentWidth: width
        contentHeight: sheet.body ? sheet.body.implicitHeight : 0
        boundsBehavior: Flickable.StopAtBounds
        Loader {
            id: bodyLoader
            width: parent.width
            active: sheet.visible
            sourceComponent: sheet.details.hotel === true ? hotelBody : segmentBody
        }
    }

    Component {
        id: hotelBody
        SegmentHotelDetails { details: sheet.details; actions: segmentActions }
    }
    Component {
        id: segmentBody
        SegmentDetails { details: sheet.details; actions: segmentActions }
    }
}
