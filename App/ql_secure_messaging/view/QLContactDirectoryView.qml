import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The contact directory ("/chat/contact/directory"): with no `contextString` it names and creates a
// new chat, else it adds people to that chat. People are picked from the organisation's chat contacts;
// a chat holds at most 99 besides the member, its existing participants included.
Rectangle {
    id: root
    objectName: "QLContactDirectoryView"

    property string contextString: ""
    readonly property var texts: ChatLocalization.l10n
    readonly property alias directoryState: directory
    // The remove buttons follow the chat theme's mode.
    readonly property color removeColor: QLChatTheme.dark ? "#C0C6D3" : "#2D3648"

    color: QLTheme.theme.colors.scaffoldBackground
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    QLContactDirectoryState {
        id: directory
        contextString: root.contextString
    }

    QLAppBar {
        id: bar
        width: parent.width
        title: directory.createMode ? root.texts.newChatTitle : root.texts.addParticipantsTitle
        automaticallyImplyLeading: false
        leadingWidth: 100
        leading: Component {
            QLButton {
                objectName: "directoryCancel"
                kind: "text"
                text: root.texts.cancel
                foregroundOverride: QLTheme.theme.colors.onSurface
                onClicked: directory.cancel()
            }
        }
        actions: [
            QLAsyncButton {
                objectName: "directoryAction"
                kind: "text"
                text: directory.createMode ? root.texts.create : root.texts.done
                pressAction: directory.canSubmit ? function () {
                    return new Promise(function (resolve) { directory.submit(resolve) })
                } : null
            }
        ]
    }

    Column {
        id: top
        anchors.top: bar.bottom
        anchors.topMargin: 8
        width: parent.width
        spacing: 8

        QLTextInputFrame {
            id: nameField
            objectName: "chatNameField"
            visible: directory.createMode
            x: 16
            width: parent.width - 32
            label: root.texts.chatName
            errorText: directory.nameError
            showError: directory.nameTouched && directory.nameError.length > 0
            field.inputMethodHints: Qt.ImhNoPredictiveText
            Connections {
                target: nameField.field
                function onTextEdited() { directory.chatName = nameField.field.text }
            }
            Connections {
                target: directory
                function onChatNameChanged() {
                    if (nameField.field.text !== directory.chatName)
                        nameField.field.text = directory.chatName
                }
            }
        }

        Item {
            x: 16
            width: parent.width - 32
            height: limitText.implicitHeight
            Text {
                id: limitText
                objectName: "selectUpTo"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.right: countText.left
                anchors.rightMargin: 8
                text: root.texts.selectUpToXPeople(directory.maxPeople)
                elide: Text.ElideRight
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
            Text {
                id: countText
                objectName: "participantCount"
                textFormat: Text.PlainText
                anchors.right: parent.right
                text: root.texts.userCountLabel(directory.participantCount, directory.maxPeople)
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }

        Item {
            x: 16
            width: parent.width - 32
            height: search.implicitHeight
            QLSearchBar {
                id: search
                objectName: "directorySearch"
                width: parent.width
                hintText: root.texts.searchTextFieldHint
                changeAction: function (text) { directory.search(text) }
            }
            QlCircleProgressIndicator {
                objectName: "directorySearching"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                visible: directory.searching
            }
        }

        ListView {
            id: strip
            objectName: "selectionStrip"
            x: 16
            width: parent.width - 32
            height: 87
            visible: count > 0
            orientation: ListView.Horizontal
            spacing: 12
            clip: true
            model: directory.strip
            delegate: Item {
                id: picked
                required property var modelData
                width: Math.max(56, Math.min(96, nameLabel.implicitWidth))
                height: strip.height
                QLParticipantAvatar {
                    id: stripAvatar
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    radius: 20
                    user: picked.modelData
                }
                AbstractButton {
                    objectName: "removeSelected"
                    // Over the avatar's lower left.
                    x: stripAvatar.x - 22
                    y: stripAvatar.y + stripAvatar.height - 30
                    width: 44
                    height: 44
                    onClicked: directory.removeSelected(picked.modelData.id)
                    contentItem: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            radius: 9
                            color: root.color
                        }
                        QLSvg {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/directory_remove.svg"
                            color: root.removeColor
                        }
                    }
                    background: null
                }
                Text {
                    id: nameLabel
                    textFormat: Text.PlainText
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 4
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: picked.modelData.name
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font: QLTheme.theme.font("bodySmall")
                    color: QLTheme.theme.colors.onSurface
                }
            }
        }
    }

    ListView {
        id: results
        objectName: "directoryResults"
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: directory.rows
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            objectName: "directoryRow"
            width: results.width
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
                anchors.right: box.visible ? box.left : parent.right
                anchors.rightMargin: box.visible ? 0 : 16
                anchors.verticalCenter: parent.verticalCenter
                contactId: row.modelData.id
            }
            CheckBox {
                id: box
                objectName: "directoryCheck"
                QLFocusRing {}
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: row.modelData.checkable
                checked: directory.selectedIds.indexOf(row.modelData.id) >= 0
                onToggled: {
                    const next = checked
                    checked = Qt.binding(function () { return directory.selectedIds.indexOf(row.modelData.id) >= 0 })
                    directory.setChecked(row.modelData.id, next)
                }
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
}
