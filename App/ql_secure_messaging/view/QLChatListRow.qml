import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// One chat of the chat list: avatars, name (with the number of other people when more than one),
// the newest message on one line, and the time with the badge.
Item {
    id: root
    objectName: "QLChatListRow"

    property string channel: ""
    property string contextString: ""
    property bool showDivider: false
    readonly property alias title: titleText.text
    readonly property alias preview: previewText.text
    signal tapped()

    implicitHeight: 72

    QLChatListRowState {
        id: rowState
        channel: root.channel
    }

    Rectangle {
        visible: root.showDivider
        width: parent.width
        height: 1
        color: QLTheme.theme.colors.divider || QLTheme.theme.colors.outlineVariant
    }

    Rectangle {
        anchors.fill: parent
        color: QLTheme.theme.colors.onSurface
        opacity: tap.pressed ? 0.12 : tapHover.hovered ? 0.04 : 0
    }

    QLChatListLeadingAvatars {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        channel: root.channel
    }

    Column {
        anchors.left: leading.right
        anchors.leftMargin: 16
        anchors.right: trailing.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            id: titleText
            objectName: "chatTitle"
            textFormat: Text.PlainText
            width: parent.width
            text: rowState.title
            font: QLTheme.theme.font("titleMedium")
            color: QLTheme.theme.textColor("titleMedium")
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            id: previewText
            objectName: "chatPreview"
            textFormat: Text.PlainText
            width: parent.width
            text: rowState.preview
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.textColor("bodyMedium")
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            horizontalAlignment: Text.AlignLeft
        }
    }

    QLChatListTrailingWidget {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        channel: root.channel
        contextString: root.contextString
    }

    HoverHandler { id: tapHover }
    TapHandler {
        id: tap
        onTapped: root.tapped()
    }
}
