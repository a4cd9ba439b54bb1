import QtQuick
import Quillorane.AlertForms
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// What the member already answered: the chosen poll option in a card ("Your Poll Response:"), then
// each reply in the server's order, 8 apart. Nothing when there is neither.
Column {
    id: root

    property string messageId: ""
    readonly property alias listState: list

    objectName: "Auto_Other_responses"
    visible: !list.empty
    spacing: 8
    topPadding: visible ? 8 : 0
    bottomPadding: visible ? 8 : 0

    ReplyListState {
        id: list
        messageId: root.messageId
    }

    Rectangle {
        objectName: "pollResponse"
        visible: list.hasChosenOption
        width: root.width
        height: visible ? responseColumn.implicitHeight + 24 : 0
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: QLTheme.theme.colors.divider
        Column {
            id: responseColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Localization.l10n.yourResponse
                font: QLTheme.theme.font("titleSmall")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                objectName: "chosenOption"
                textFormat: Text.PlainText
                width: parent.width
                text: list.chosenOption
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.colors.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 10
                elide: Text.ElideRight
            }
        }
    }

    Repeater {
        model: list.replies
        MessageReply {
            width: root.width
            reply: modelData
        }
    }
}
