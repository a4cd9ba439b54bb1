import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The next leg of the first upcoming trip: a highlighted bar with "NEXT" and the date, over the row.
// A spinner while it loads, "Something went wrong" after a failure, nothing without a next leg.
Item {
    id: root

    // "loading", "error", "none" or "data"
    property string status: "loading"
    property string date: ""
    property var row: ({})

    signal detailsRequested(var row)

    objectName: "nextLegBanner"
    implicitHeight: status === "none" ? 0 : status === "data" ? bar.height + item.implicitHeight : 64
    clip: true

    QlCircleProgressIndicator {
        anchors.centerIn: parent
        objectName: "bannerLoading"
        width: 36
        height: 36
        visible: root.status === "loading"
    }
    Text {
        objectName: "bannerError"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: root.status === "error"
        text: Localization.l10n.travelListErrorText
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.textColor("bodyMedium")
    }
    Rectangle {
        id: bar
        objectName: "nextLegBar"
        visible: root.status === "data"
        width: root.width
        height: 36
        color: "#FF41A716"
        Row {
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 16
            spacing: 30
            Text {
                objectName: "nextLegLabel"
                textFormat: Text.PlainText
                text: Localization.l10n.nextLeg.toUpperCase()
                font: QLTheme.theme.font("labelLarge")
                color: "white"
            }
            Text {
                objectName: "nextLegDate"
                textFormat: Text.PlainText
                text: root.date
                font: QLTheme.theme.font("labelLarge")
                color: "white"
            }
        }
    }
    SegmentListItem {
        id: item
        visible: root.status === "data"
        anchors.top: bar.bottom
        width: root.width
        row: root.row
        onDetailsRequested: function (r) { root.detailsRequested(r) }
    }
}
