import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging.L10n

// The chat list's filter: chats or incidents, exactly one selected. Keeps its own copy of the
// selection for display and reports every change.
Item {
    id: root
    objectName: "QLChatListSegmentedButton"

    // 0 chats, 1 incidents.
    property int selected: 0
    signal segmentChanged(int segment)

    implicitHeight: 45
    implicitWidth: 320

    readonly property var labels: [ChatLocalization.l10n.segmentedButtonChats, ChatLocalization.l10n.segmentedButtonIncidents]

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 4
        anchors.bottomMargin: 5
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: QLTheme.theme.colors.outline
        clip: true

        Row {
            anchors.fill: parent
            Repeater {
                model: root.labels
                delegate: Rectangle {
                    objectName: "segment" + index
                    readonly property bool chosen: root.selected === index
                    width: frame.width / 2
                    height: frame.height
                    radius: frame.radius
                    color: chosen ? QLTheme.theme.colors.primaryContainer : "transparent"

                    // Square inner corners: the two halves meet on a straight edge.
                    Rectangle {
                        visible: parent.chosen
                        width: parent.width / 2
                        height: parent.height
                        anchors.left: index === 0 ? undefined : parent.left
                        anchors.right: index === 0 ? parent.right : undefined
                        color: parent.color
                    }
                    Rectangle {
                        visible: index === 1
                        width: 1
                        height: parent.height
                        anchors.left: parent.left
                        color: QLTheme.theme.colors.outline
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            textFormat: Text.PlainText
                            visible: parent.parent.chosen
                            text: "\u2713"
                            font: QLTheme.theme.font("labelLarge")
                            color: parent.parent.chosen ? QLTheme.theme.colors.onPrimaryContainer : QLTheme.theme.colors.onSurface
                        }
                        Text {
                            objectName: "segmentLabel"
                            textFormat: Text.PlainText
                            text: modelData
                            font: QLTheme.theme.font("labelLarge")
                            color: parent.parent.chosen ? QLTheme.theme.colors.onPrimaryContainer : QLTheme.theme.colors.onSurface
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (root.selected === index)
                                return
                            root.selected = index
                            root.segmentChanged(index)
                        }
                    }
                }
            }
        }
    }
}
