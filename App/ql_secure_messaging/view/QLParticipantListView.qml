import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The chat details' list: the chat's name (renamed on submit; read-only but for directory chats), the
// mute switch, then the other participants with their groups and information buttons.
ListView {
    id: root
    objectName: "QLParticipantListView"

    property string contextString: ""
    // The details page's form the name field belongs to.
    property var formKey: null
    readonly property var texts: ChatLocalization.l10n
    readonly property alias listState: list

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: list.rows
    ScrollBar.vertical: ScrollBar {}

    QLParticipantListState {
        id: list
        contextString: root.contextString
    }

    header: Column {
        width: root.width
        topPadding: 16
        spacing: 8

        QLTextInputFrame {
            id: nameField
            objectName: "chatNameField"
            x: 16
            width: parent.width - 32
            label: root.texts.chatName.toUpperCase()
            readOnly: !list.nameEditable
            property bool edited: false
            errorText: list.validateName(field.text)
            showError: edited
            Component.onCompleted: field.text = list.chatName
            Connections {
                target: list
                function onChatNameChanged() {
                    if (!nameField.edited)
                        nameField.field.text = list.chatName
                }
            }
            Connections {
                target: nameField.field
                function onTextEdited() { nameField.edited = true }
                function onAccepted() {
                    nameField.field.focus = false
                    list.submitName(nameField.field.text)
                }
            }
        }

        QLMuteChatNotificationsSwitch {
            objectName: "muteRow"
            width: parent.width
            title: root.texts.muteNotifications
            contextString: root.contextString
        }

        Text {
            objectName: "participantsHeader"
            textFormat: Text.PlainText
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 4
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: root.texts.participantsHeader.toUpperCase()
            font: QLTheme.theme.font("labelLarge")
            color: QLTheme.theme.colors.primary
        }
    }

    delegate: Item {
        id: row
        required property var modelData
        required property int index
        objectName: "participantRow"
        width: root.width
        height: Math.max(64, labels.implicitHeight + 16)

        QLParticipantAvatar {
            id: avatar
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            radius: 20
            user: row.modelData
        }
        Column {
            id: labels
            anchors.left: avatar.right
            anchors.leftMargin: 16
            anchors.right: infoButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "participantName"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: row.modelData.title
                elide: Text.ElideRight
                font: QLTheme.theme.font("bodyLarge")
                color: QLTheme.theme.colors.onSurface
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                visible: row.modelData.subtitle.length > 0
                text: row.modelData.subtitle
                elide: Text.ElideRight
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }
        QLAwayGroupInfoButton {
            id: infoButton
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            contactId: row.modelData.id
        }
        Rectangle {
            visible: row.index > 0
            anchors.top: parent.top
            x: 16
            width: parent.width - 16
            height: 1
            color: QLTheme.theme.colors.outlineVariant
        }
    }
}
