import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The band naming the alert's incident, with "View incident" (a menu button under 600 wide).
Rectangle {
    id: root

    property AlertDetailState state

    objectName: "incidentHeader"
    visible: state && state.hasIncident
    height: visible ? 48 : 0
    radius: 8
    color: QLTheme.theme.colors.primaryContainer

    readonly property bool roomy: width >= Breakpoints.medium

    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: roomy ? viewButton.left : menuButton.left
        anchors.verticalCenter: parent.verticalCenter
        text: Localization.l10n.incident + ": " + QLBidi.isolated(root.state ? root.state.incidentName : "")
        font: QLTheme.theme.font("titleSmall")
        color: QLTheme.theme.colors.onPrimaryContainer
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    QLButton {
        id: viewButton
        objectName: "viewIncidentButton"
        visible: root.roomy
        kind: "outlined"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: Localization.l10n.viewIncidentButton
        onClicked: root.state.viewIncident()
    }

    QLButton {
        id: menuButton
        objectName: "incidentMenuButton"
        visible: !root.roomy
        kind: "text"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "\u22ee"
        onClicked: incidentMenu.open()
        Menu {
            id: incidentMenu
            QLFocusReturn.enabled: true
            QLPageLayer.enabled: true
            y: menuButton.height
            readonly property AlertOpenings openings: AlertOpenings {
                onOpening: incidentMenu.close()
            }
            MenuItem {
                height: 48
                text: Localization.l10n.viewIncidentButton
                onTriggered: root.state.viewIncident()
            }
        }
    }
}
