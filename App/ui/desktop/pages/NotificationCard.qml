import QtQuick
import Quillorane.AlertComponents
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// One alert of the inbox: its first image, the unread mark, the time, the badge, title, incident,
// body and first audio clip, on a gradient card that shows the selection. The whole card is tappable.
GradientCard {
    id: root

    property var message: ({})
    property bool selected: false
    property int maxBodyLines: 3
    property bool showAudio: true

    signal tapped(string messageId)

    objectName: "card-" + (message.id || "")
    implicitHeight: column.implicitHeight + 24
    // Everything sits 12 in from the edges, the corner radius: no rounded clip (no layer per card in a long list).
    roundedClip: false
    // The keyboard opens it as a tap does: Tab reaches it, Space, Return and Enter open it.
    activeFocusOnTab: true
    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            root.tapped(root.message.id || "")
    }

    Column {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 6

        // The image, the time's tool tip and the audio clip are made only where the card needs them: most
        // cards have neither image nor audio, and a card is made whenever its row scrolls into view.
        Loader {
            active: (root.message.imageId || "").length > 0
            visible: active
            width: parent.width
            height: active ? Math.min(300, width / 1.92) : 0
            sourceComponent: ImageViewItem {
                imageId: root.message.imageId || ""
                enlarges: false
            }
        }

        Row {
            spacing: 8
            width: parent.width
            Rectangle {
                objectName: "unread-icon"
                visible: !root.message.read
                width: 8
                height: 8
                radius: 4
                color: "#E53935"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: time
                objectName: "cardTime"
                textFormat: Text.PlainText
                text: root.message.timeText || ""
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.textColor("bodySmall")
                anchors.verticalCenter: parent.verticalCenter
                HoverHandler { id: timeHover }
                Loader {
                    active: timeHover.hovered
                    sourceComponent: ToolTipText {
                        objectName: "timeToolTip"
                        shown: true
                        text: root.message.fullTime || ""
                    }
                }
            }
            PriorityBadge {
                imminentThreat: !!root.message.imminentThreat
                highPriority: !!root.message.highPriority
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Text {
            objectName: "cardTitle"
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            textFormat: Text.PlainText
            width: parent.width
            text: (root.message.title || "").length > 0 ? root.message.title : Localization.l10n.untitledMessage
            font.family: QLTheme.theme.font("titleMedium").family
            font.pixelSize: QLTheme.theme.font("titleMedium").pixelSize
            font.weight: Font.Bold
            color: QLTheme.theme.textColor("titleMedium")
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            textFormat: Text.PlainText
            visible: (root.message.incidentName || "").length > 0
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: Localization.l10n.incident + ": " + QLBidi.isolated(root.message.incidentName || "")
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
            elide: Text.ElideRight
        }

        Text {
            objectName: "cardBody"
            horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
            width: parent.width
            text: root.message.body || ""
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
            wrapMode: Text.Wrap
            maximumLineCount: root.maxBodyLines
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }

        Loader {
            active: root.showAudio && (root.message.audioId || "").length > 0
            visible: active && item !== null && item.shown
            sourceComponent: AudioWidget {
                alertId: root.message.id || ""
                audioId: root.message.audioId || ""
            }
        }
    }

    TapHandler {
        onTapped: root.tapped(root.message.id || "")
    }

    QLFocusRing {
        objectName: "cardFocusRing"
        target: root
        radius: 12
    }
}
