import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// What the information sheet of a person shows: their avatar and name, then their away message and
// their groups (two tabs when there are both, the away message first). Nothing for an unknown person
// or one with neither.
Item {
    id: root
    objectName: "QLContactInfoBottomSheet"

    property string contactId: ""
    readonly property bool shown: info.showSheet
    readonly property bool bothSections: info.awaySection && info.hasGroups
    property int selectedTab: 0
    readonly property var texts: ChatLocalization.l10n
    readonly property var state: info

    implicitHeight: shown ? column.implicitHeight : 0
    visible: shown
    // The sheet lives in the window's overlay, outside the page's mirroring.
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    QLContactInfoState {
        id: info
        contactId: root.contactId
    }

    Column {
        id: column
        width: parent.width
        spacing: 16

        Row {
            spacing: 12
            QLParticipantAvatar {
                radius: 20
                user: ({ id: root.contactId, firstName: info.firstName, lastName: info.lastName, isActive: info.isActive })
            }
            Text {
                objectName: "contactInfoName"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - 52
                text: info.name
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.family: QLTheme.theme.fontFamily
                font.pixelSize: 16
                color: QLTheme.theme.colors.onSurface
            }
        }

        Row {
            id: tabs
            objectName: "contactInfoTabs"
            visible: root.bothSections
            width: parent.width
            Repeater {
                model: [root.texts.awayMessage, root.texts.groupInformation]
                Item {
                    required property string modelData
                    required property int index
                    width: tabs.width / 2
                    height: 44
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: modelData
                        font: QLTheme.theme.font("labelLarge")
                        color: root.selectedTab === index ? QLTheme.theme.colors.primary : QLTheme.theme.colors.onSurfaceVariant
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: root.selectedTab === index ? 2 : 1
                        color: root.selectedTab === index ? QLTheme.theme.colors.primary : QLTheme.theme.colors.outlineVariant
                    }
                    TapHandler { onTapped: root.selectedTab = index }
                }
            }
        }

        // The away section, or the selected tab's text.
        Column {
            objectName: "contactInfoAway"
            width: parent.width
            spacing: 4
            visible: info.awaySection && (!root.bothSections || root.selectedTab === 0)
            Text {
                textFormat: Text.PlainText
                visible: !root.bothSections
                text: root.texts.awayMessage
                font.family: QLTheme.theme.font("labelLarge").family
                font.pixelSize: QLTheme.theme.font("labelLarge").pixelSize
                font.weight: 600
                color: QLTheme.theme.colors.onSurface
            }
            Text {
                objectName: "contactInfoAwayText"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 45
                anchors.right: parent.right
                text: info.awayText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurface
            }
        }

        Column {
            objectName: "contactInfoGroups"
            width: parent.width
            spacing: 4
            visible: info.hasGroups && (!root.bothSections || root.selectedTab === 1)
            Text {
                textFormat: Text.PlainText
                visible: !root.bothSections
                text: root.texts.groupInformation
                font.family: QLTheme.theme.font("labelLarge").family
                font.pixelSize: QLTheme.theme.font("labelLarge").pixelSize
                font.weight: 600
                color: QLTheme.theme.colors.onSurface
            }
            Text {
                objectName: "contactInfoGroupsText"
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: 45
                anchors.right: parent.right
                text: info.groupsText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.colors.onSurface
            }
        }
    }
}
