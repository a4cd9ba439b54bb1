import QtQuick
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The conference bridge: a button that dials it, then its number and access code.
Column {
    id: root

    property AlertDetailState state

    visible: state && state.hasConference
    spacing: 6
    topPadding: visible ? 8 : 0
    bottomPadding: visible ? 8 : 0

    QLButton {
        objectName: "conferenceButton"
        // Anchored at the start, so that a mirrored window puts it at the right (a Column does not mirror).
        anchors.left: parent.left
        text: "\u260e " + Localization.l10n.conferenceButtonTitle
        onClicked: root.state.dialConference()
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        // The number and code are isolated left to right: in a right-to-left sentence "+44 20 7946 0100"
        // would otherwise show its groups reversed and the plus at the end.
        text: Localization.l10n.conferenceBridgeNo + " " + QLBidi.ltr(root.state ? root.state.conferenceNumber : "")
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.textColor("bodyMedium")
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        text: Localization.l10n.conferenceBridgeCode + " " + QLBidi.ltr(root.state ? root.state.conferenceCode : "")
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.textColor("bodyMedium")
    }
}
