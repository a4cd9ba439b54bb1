import QtQuick
import Quillorane.Localization
import Quillorane.Settings
import Quillorane.UiToolkit

// "/location": the automatic check-in and private incident-zone switches the organisation offers (locked
// when it enforces them) and, while a location feature is in use, the movement the device needs before
// it reports again.
SettingsPageFrame {
    id: root
    objectName: "locationSettingsPage"
    title: Localization.l10n.locationSettingsTitle

    property alias pageState: pageState

    LocationSettingsState { id: pageState }

    QLSwitchListRow {
        objectName: "autoCheckInSwitch"
        visible: pageState.autoCheckInShown
        width: root.width
        title: Localization.l10n.autoCheckInTitle
        value: pageState.autoCheckIn
        enforced: pageState.enforced
        changeAction: function (value) { pageState.setAutoCheckIn(value) }
    }
    SettingsDivider { visible: pageState.autoCheckInShown; width: root.width }
    QLSwitchListRow {
        objectName: "incidentZoneSwitch"
        visible: pageState.incidentZoneShown
        width: root.width
        title: Localization.l10n.privateIncidentZoneTitle
        value: pageState.incidentZone
        enforced: pageState.enforced
        changeAction: function (value) { pageState.setIncidentZone(value) }
    }
    SettingsDivider { visible: pageState.incidentZoneShown; width: root.width }

    Column {
        objectName: "movementRequired"
        visible: pageState.sliderShown
        width: root.width
        bottomPadding: 16

        SettingsListRow {
            width: parent.width
            tappable: false
            title: Localization.l10n.locationMovementTitle
        }

        QLSlider {
            id: slider
            objectName: "movementSlider"
            x: 16
            width: parent.width - 32
            height: 40
            from: 0
            to: 2
            stepSize: 1
            value: pageState.sliderPosition
            onMoved: pageState.sliderMoved(value)
        }

        Item {
            x: 16
            width: parent.width - 32
            height: less.implicitHeight
            Text {
                id: less
                textFormat: Text.PlainText
                anchors.left: parent.left
                text: Localization.l10n.locationMovementLess
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: Localization.l10n.defaultRing
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: Localization.l10n.locationMovementMore
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }
    }
}
