import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit

// One timeline row: time, zone and status | the badge | the place lines, in the widths 2 : 1 : 5. A
// tap opens the row's details sheet (nothing for a layover); Tab reaches it, Space and Return open it.
// The place lines start at the reading direction's start, whatever their script.
Rectangle {
    id: root

    // A row map of TravelPageState / ItineraryDetailsState.
    property var row: ({})
    readonly property bool transit: row.transit === true

    signal detailsRequested(var row)

    objectName: "segmentRow"
    implicitWidth: 360
    implicitHeight: Math.max(64, Math.max(left.implicitHeight, right.implicitHeight) + 16)
    color: QLTheme.theme.colors.surface

    QLTapArea {
        id: area
        objectName: "segmentRowArea"
        anchors.fill: parent
        enabled: !root.transit
        hoverEnabled: true
        Accessible.name: (root.row.time || "") + " " + (root.row.place || "")
        onClicked: root.detailsRequested(root.row)
    }
    Rectangle {
        anchors.fill: parent
        color: QLTheme.theme.colors.onSurface
        opacity: area.containsMouse ? 0.05 : 0
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        spacing: 8

        Column {
            id: left
            Layout.fillWidth: true
            Layout.preferredWidth: 2
            Layout.alignment: Qt.AlignVCenter
            Text {
                objectName: "segmentTime"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignRight
                visible: text !== ""
                text: root.row.time || ""
                font: QLTheme.theme.font("titleSmall")
                color: QLTheme.theme.textColor("titleSmall")
                elide: Text.ElideRight
            }
            Text {
                objectName: "segmentZone"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignRight
                visible: text !== ""
                text: root.row.zoneLabel || ""
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
                elide: Text.ElideRight
            }
            Text {
                objectName: "segmentStatus"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignRight
                visible: text !== ""
                text: root.row.status || ""
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
                elide: Text.ElideRight
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            RowBadge {
                objectName: "segmentBadge"
                anchors.centerIn: parent
                icon: root.row.icon || "warning"
                badgeRadius: root.transit ? 12 : 20
                iconSize: root.transit ? 16 : 24
                color: root.row.badgeColor || "#FF44516B"
            }
        }

        Column {
            id: right
            Layout.fillWidth: true
            Layout.preferredWidth: 5
            Layout.alignment: Qt.AlignVCenter
            Text {
                objectName: "segmentPlace"
                textFormat: Text.PlainText
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                width: parent.width
                text: root.row.place || ""
                font: QLTheme.theme.font("titleSmall")
                color: QLTheme.theme.textColor("titleSmall")
                elide: Text.ElideRight
            }
            Text {
                objectName: "segmentSecond"
                textFormat: Text.PlainText
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                width: parent.width
                visible: text !== ""
                text: root.transit ? "" : (root.row.second || "")
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
                elide: Text.ElideRight
            }
            Text {
                objectName: "segmentThird"
                textFormat: Text.PlainText
                horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                width: parent.width
                visible: text !== ""
                text: root.transit ? "" : (root.row.third || "")
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
                elide: Text.ElideRight
            }
        }
    }
}
