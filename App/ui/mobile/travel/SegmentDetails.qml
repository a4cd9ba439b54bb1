import QtQuick
import Quillorane.Localization
import Quillorane.Travel
import Quillorane.UiToolkit

// The details of a flight, train, car or other segment: title, departure and arrival, confirmation,
// travel time and the security brief.
Column {
    id: root

    // The row's details map (segment_rows.h).
    property var details: ({})
    property SegmentActions actions: null

    objectName: "segmentDetails"
    spacing: 16

    Row {
        width: root.width
        spacing: 12
        RowBadge { id: badge; icon: root.details.icon || "warning" }
        Text {
            objectName: "segmentDetailsTitle"
            textFormat: Text.PlainText
            width: root.width - badge.width - 12
            anchors.verticalCenter: badge.verticalCenter
            text: root.details.title || ""
            elide: Text.ElideRight
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
    }
    SegmentFromToBlock {
        objectName: "departureBlock"
        width: root.width
        label: root.details.fromLabel || ""
        block: root.details.from || ({})
    }
    SegmentFromToBlock {
        objectName: "arrivalBlock"
        width: root.width
        label: root.details.toLabel || ""
        block: root.details.to || ({})
    }
    SheetLine {
        objectName: "confirmationLine"
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsConfirmation
        value: root.details.confirmation || ""
        leftToRight: true
    }
    SheetLine {
        objectName: "travelTimeLine"
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsTravelTime
        value: root.details.travelTime || ""
    }
    QLAsyncButton {
        objectName: "securityBriefButton"
        width: root.width
        kind: "elevated"
        text: Localization.l10n.viewSecurityBrief
        pressAction: function () {
            return new Promise(function (resolve) {
                root.actions.openSecurityBrief(root.details.countryCode || "", root.details.countryName || "", false, resolve)
            })
        }
    }
}
