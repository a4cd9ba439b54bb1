import QtQuick
import Quillorane.Localization
import Quillorane.Travel
import Quillorane.UiToolkit

// The details of a hotel stay: name, check-in and check-out dates, address (opens the web map), phone
// (dials), confirmation, nights, rate and the security brief.
Column {
    id: root

    property var details: ({})
    property SegmentActions actions: null

    objectName: "segmentHotelDetails"
    spacing: 16

    Row {
        width: root.width
        spacing: 12
        RowBadge { id: badge; icon: "bed" }
        Text {
            objectName: "hotelName"
            textFormat: Text.PlainText
            width: root.width - badge.width - 12
            anchors.verticalCenter: badge.verticalCenter
            text: root.details.title || ""
            elide: Text.ElideRight
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
        }
    }
    SheetLine {
        width: root.width
        label: Localization.l10n.travelHotelFrom
        value: root.details.checkIn || ""
        bold: true
    }
    SheetLine {
        width: root.width
        label: Localization.l10n.travelHotelTo
        value: root.details.checkOut || ""
        bold: true
    }
    SheetLine {
        objectName: "hotelAddress"
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsAddress
        value: root.details.address || ""
        link: true
        onActivated: root.actions.openAddress(value)
    }
    SheetLine {
        objectName: "hotelPhone"
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsPhoneNumber
        value: root.details.phone || ""
        leftToRight: true
        link: true
        onActivated: root.actions.callPhone(value)
    }
    SheetLine {
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsConfirmation
        value: root.details.confirmation || ""
        leftToRight: true
    }
    SheetLine {
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsNoOfNights
        value: root.details.nights || ""
        leftToRight: true
    }
    SheetLine {
        width: root.width
        visible: value !== ""
        label: Localization.l10n.travelDetailsRate
        value: root.details.rate || ""
    }
    QLAsyncButton {
        objectName: "securityBriefButton"
        width: root.width
        kind: "elevated"
        text: Localization.l10n.viewSecurityBrief
        pressAction: function () {
            return new Promise(function (resolve) {
                root.actions.openSecurityBrief(root.details.countryCode || "", root.details.countryName || "", true, resolve)
            })
        }
    }
}
