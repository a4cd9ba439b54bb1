import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// One itinerary: "Trip to <place>", the traveller picture, the date range, the locator chip and the
// trip's status (highlighted in the list's first row). Tab reaches it, Space and Return open it.
GradientCard {
    id: root

    // title, dateRange, pnrLocator, status, highlight
    property var itinerary: ({})

    signal tapped()

    objectName: "travelListItem"
    margin: 6
    implicitHeight: content.implicitHeight + 2 * margin + 24

    QLTapArea {
        objectName: "travelListItemArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        focusRadius: 12
        Accessible.name: root.itinerary.title || ""
        onClicked: root.tapped()
    }

    Column {
        id: content
        x: 12
        y: 12
        width: root.width - 2 * root.margin - 24
        spacing: 8
        Text {
            objectName: "tripTitle"
            textFormat: Text.PlainText
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: root.itinerary.title || ""
            elide: Text.ElideRight
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
        Row {
            width: parent.width
            spacing: 12
            QLSvg {
                id: traveller
                width: 32
                height: 32
                source: Qt.resolvedUrl("assets/svgs/travel_contact_traveler.svg")
            }
            Column {
                width: parent.width - traveller.width - 12
                spacing: 6
                Text {
                    objectName: "tripDates"
                    textFormat: Text.PlainText
                    horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                    width: parent.width
                    text: root.itinerary.dateRange || ""
                    elide: Text.ElideRight
                    font: QLTheme.theme.font("bodyMedium")
                    color: QLTheme.theme.textColor("bodyMedium")
                }
                Item {
                    width: parent.width
                    height: Math.max(chip.height, statusRow.height)
                    Rectangle {
                        id: chip
                        objectName: "pnrChip"
                        anchors.left: parent.left
                        width: Math.min(chipText.implicitWidth + 16, parent.width - statusRow.width - 12)
                        height: chipText.implicitHeight + 8
                        radius: height / 2
                        color: QLTheme.theme.colors.surfaceVariant
                        Text {
                            id: chipText
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            width: parent.width - 16
                            horizontalAlignment: Text.AlignHCenter
                            text: root.itinerary.pnrLocator || ""
                            elide: Text.ElideRight
                            font: QLTheme.theme.font("labelMedium")
                            color: QLTheme.theme.colors.onSurfaceVariant
                        }
                    }
                    Row {
                        id: statusRow
                        objectName: "tripStatus"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        visible: (root.itinerary.status || "") !== ""
                        readonly property color tint: root.itinerary.highlight === true
                                                      ? "#FF41A716" : QLTheme.theme.colors.onSurfaceVariant
                        QLSvg {
                            objectName: "tripStatusIcon"
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            source: Qt.resolvedUrl("assets/svgs/clock.svg")
                            color: statusRow.tint
                        }
                        Text {
                            objectName: "tripStatusText"
                            textFormat: Text.PlainText
                            text: root.itinerary.status || ""
                            font: QLTheme.theme.font("labelMedium")
                            color: statusRow.tint
                        }
                    }
                }
            }
        }
    }
}
