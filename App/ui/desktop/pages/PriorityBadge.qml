import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The badge of an alert: "Critical" (white on red) for an imminent threat, else "High" in orange for
// a high-priority alert, else nothing.
Item {
    id: root

    property bool imminentThreat: false
    property bool highPriority: false

    visible: imminentThreat || highPriority
    implicitWidth: imminentThreat ? critical.implicitWidth : high.implicitWidth
    implicitHeight: imminentThreat ? critical.implicitHeight : high.implicitHeight

    Rectangle {
        id: critical
        objectName: "criticalBadge"
        visible: root.imminentThreat
        implicitWidth: criticalText.implicitWidth + 16
        implicitHeight: criticalText.implicitHeight + 4
        radius: 8
        color: "#B3261E"
        Text {
            id: criticalText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Localization.l10n.critical
            color: "white"
            font: QLTheme.theme.font("labelMedium")
        }
    }

    OrangeOutlineText {
        id: high
        objectName: "highBadge"
        visible: !root.imminentThreat && root.highPriority
        text: Localization.l10n.highPriorty
    }
}
