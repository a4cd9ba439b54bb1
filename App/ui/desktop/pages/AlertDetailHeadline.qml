import QtQuick
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The alert's title with its badge, and its age under it.
Column {
    id: root

    property AlertDetailState state

    spacing: 4
    bottomPadding: 8

    Row {
        width: parent.width
        spacing: 8
        Text {
            objectName: "alertTitle"
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            textFormat: Text.PlainText
            width: parent.width - badge.width - (badge.visible ? 8 : 0)
            text: root.state && root.state.title.length > 0 ? root.state.title : Localization.l10n.untitledMessage
            font.family: QLTheme.theme.font("titleLarge").family
            font.pixelSize: QLTheme.theme.font("titleLarge").pixelSize
            font.weight: 700
            color: QLTheme.theme.textColor("titleLarge")
            wrapMode: Text.Wrap
        }
        PriorityBadge {
            id: badge
            imminentThreat: root.state ? root.state.imminentThreat : false
            highPriority: root.state ? root.state.priority : false
        }
    }
    Text {
        objectName: "alertTimeAgo"
        anchors.left: parent.left
        textFormat: Text.PlainText
        text: root.state ? root.state.timeAgo : ""
        font: QLTheme.theme.font("bodySmall")
        color: QLTheme.theme.textColor("bodySmall")
    }
}
