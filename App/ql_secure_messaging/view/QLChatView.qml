import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The conversation's message list, newest at the bottom: own bubbles on the right, others' with
// avatar and name, date headers, grouping, the typing line, the time revealed by sliding a bubble,
// the delivered marker, and older history fetched when the oldest message is reached.
Item {
    id: root
    objectName: "qlChatView"

    required property QLConversationViewState conversation
    readonly property var theme: QLTheme.theme
    readonly property var model: conversation.messages
    // Right to left: the member's bubbles on the left.
    readonly property bool mirrored: LayoutMirroring.enabled

    // The whole of a long message (its row shows it cut).
    property string fullTextShown
    function showFullText(text) {
        root.fullTextShown = text
        return QLDialogs.showCustomSizeDialog(root, fullTextDialog)
    }
    Component {
        id: fullTextDialog
        QLFullTextDialog {
            text: root.fullTextShown
        }
    }

    Text {
        objectName: "chatEmpty"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: list.count === 0
        text: "No messages here yet"
        color: root.theme.colors.onSurfaceVariant
        font: root.theme.font("bodyMedium")
    }

    ListView {
        id: list
        objectName: "chatMessages"
        anchors.fill: parent
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: root.model
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // At its end (the newest message in view) the list stays there while the typing line grows
        // under the newest message; scrolled back, it stays where the member put it.
        function keepEnd() {
            if (count > 0)
                positionViewAtBeginning()
        }

        // With the list growing upwards, the header sits under the newest message.
        header: Item {
            id: typingLine
            objectName: "typingLine"
            width: list.width
            readonly property bool shown: root.conversation.typingText.length > 0
            height: shown ? 36 : 4
            opacity: shown ? 1 : 0
            clip: true
            Behavior on height { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
            // Was the list at its end before this change (the view's bottom at the content's bottom
            // less what the line grew)? Then it stays there, repositioned after the change, outside the
            // list's own layout (which must not be re-entered).
            property real lastHeight: height
            onHeightChanged: {
                const grown = height - lastHeight
                lastHeight = height
                if (grown > 0 && list.contentY + list.height >= list.originY + list.contentHeight - grown - 1)
                    Qt.callLater(list.keepEnd)
            }
            Behavior on opacity { NumberAnimation { duration: 500 } }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Row {
                    spacing: -6
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: root.conversation.typingUsers
                        QLUserAvatar {
                            required property var modelData
                            radius: 10
                            userId: modelData.id
                            firstName: modelData.firstName
                            lastName: modelData.lastName
                            active: modelData.active
                        }
                    }
                }
                Text {
                    objectName: "typingText"
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.conversation.typingText
                    color: QLChatTheme.typingIndicatorColor
                    font: root.theme.font("bodySmall")
                }
            }
        }

        delegate: Column {
            id: row
            required property int index
            required property string kind
            required property string authorId
            required property string messageId
            required property string status
            required property string text
            required property string dateHeader
            required property bool own
            required property bool marker
            required property string markedMessageId
            required property bool showName
            required property bool showAvatar
            required property string authorName
            required property string authorInitials
            required property var authorFirstName
            required property var authorLastName
            required property var authorActive
            required property string timeText
            required property bool canSlide
            required property bool textCut
            required property string fullText

            width: list.width
            topPadding: showName || dateHeader.length > 0 ? 6 : 0

            // Reaching the oldest message asks for the page before it.
            Component.onCompleted: if (index === list.count - 1) root.conversation.loadMore()

            Text {
                objectName: "dateHeader"
                textFormat: Text.PlainText
                visible: row.dateHeader.length > 0
                width: parent.width
                // Padding, not a height bound to the implicit one: the column skips the header while hidden.
                topPadding: 8
                bottomPadding: 8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: row.dateHeader
                color: QLChatTheme.dateDividerTextColor
                font: root.theme.font("labelMedium")
            }

            Loader {
                width: parent.width
                sourceComponent: row.marker ? markerLine : (row.kind === "system" ? systemLine : bubbleLine)
            }

            Component {
                id: markerLine
                QLDeliveredMessage {
                    width: row.width
                    channel: root.conversation.channel
                    messageId: row.markedMessageId
                }
            }

            Component {
                id: systemLine
                Text {
                    objectName: "systemLine"
                    textFormat: Text.PlainText
                    width: row.width
                    leftPadding: 25
                    rightPadding: 25
                    topPadding: 6
                    bottomPadding: 6
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    text: row.text
                    color: QLChatTheme.systemMessageTextColor
                    font: root.theme.font("bodySmall")
                }
            }

            Component {
                id: bubbleLine
                Item {
                    id: line
                    width: row.width
                    height: content.height
                    clip: true
                    readonly property real revealWidth: width * 0.18
                    property real slide: 0

                    // The time sits beyond the row's end and comes in as the bubble slides.
                    Text {
                        objectName: "revealedTime"
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: line.revealWidth
                        horizontalAlignment: Text.AlignHCenter
                        text: row.timeText
                        opacity: Math.min(1, line.slide / Math.max(1, line.revealWidth))
                        color: QLChatTheme.messageCaptionTextColor
                        font: root.theme.font("labelSmall")
                    }

                    Item {
                        id: content
                        x: -line.slide
                        width: parent.width
                        height: Math.max(bubbleColumn.height, avatar.visible ? avatar.height + 4 : 0)

                        QLUserAvatar {
                            id: avatar
                            objectName: "senderAvatar"
                            visible: !row.own && row.showAvatar
                            x: root.mirrored ? parent.width - width - 8 : 8
                            y: Math.max(4, content.height - height)
                            radius: 16
                            userId: row.authorId
                            firstName: row.authorFirstName || ""
                            lastName: row.authorLastName || ""
                            active: row.authorActive === true
                        }

                        Column {
                            id: bubbleColumn
                            readonly property real ownX: parent.width - width - 12
                            readonly property real otherX: 8 + 32 + 8
                            x: row.own !== root.mirrored ? (row.own ? ownX : parent.width - width - otherX) : (row.own ? 12 : otherX)
                            // As wide as the bubble, or the sender's name when that is longer.
                            width: Math.min(Math.max(bubble.implicitWidth, senderName.visible ? senderName.implicitWidth : 0),
                                            line.width * 0.72)
                            spacing: 2

                            Text {
                                id: senderName
                                objectName: "senderName"
                                textFormat: Text.PlainText
                                visible: row.showName
                                width: parent.width
                                // Aligned with its bubble (the page's mirroring does not reach this text).
                                LayoutMirroring.enabled: false
                                horizontalAlignment: root.mirrored ? Text.AlignRight : Text.AlignLeft
                                text: row.authorName
                                color: "#637599"
                                font.family: root.theme.font("titleSmall").family
                                font.pixelSize: 14
                                font.weight: 600
                                lineHeight: 21
                                lineHeightMode: Text.FixedHeight
                                elide: Text.ElideRight
                            }

                            Rectangle {
                                id: bubble
                                objectName: "bubble"
                                implicitWidth: bubbleText.implicitWidth + 28 + (row.status === "error" ? 22 : 0)
                                width: Math.min(implicitWidth, parent.width)
                                x: root.mirrored !== row.own ? parent.width - width : 0
                                height: bubbleText.height + 16
                                radius: 16
                                color: row.own ? QLChatTheme.primaryColor : QLChatTheme.secondaryColor
                                border.width: row.status === "error" ? 1 : 0
                                border.color: QLChatTheme.errorColor
                                opacity: row.status === "sending" ? 0.7 : 1

                                Text {
                                    id: bubbleText
                                    objectName: "bubbleText"
                                    x: 14
                                    y: 8
                                    width: Math.min(implicitWidth, line.width * 0.72 - 28 - (row.status === "error" ? 22 : 0))
                                    wrapMode: Text.Wrap
                                    text: row.text
                                    textFormat: Text.PlainText
                                    color: row.own ? QLChatTheme.sentMessageBodyTextColor : QLChatTheme.receivedMessageBodyTextColor
                                    font: root.theme.font("bodyMedium")
                                }
                                QLSvg {
                                    visible: row.status === "error"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 16
                                    height: 16
                                    source: "qrc:/qt/qml/Quillorane/SecureMessaging/view/assets/conversation_error.svg"
                                    color: QLChatTheme.errorColor
                                }
                            }

                            // A long text shows cut; its whole opens in the full-text view.
                            Text {
                                objectName: "showMore"
                                textFormat: Text.PlainText
                                visible: row.textCut
                                x: root.mirrored !== row.own ? parent.width - width : 0
                                text: ChatLocalization.l10n.showMore
                                color: QLChatTheme.messageCaptionTextColor
                                font.family: root.theme.font("labelMedium").family
                                font.pixelSize: root.theme.font("labelMedium").pixelSize
                                font.underline: true
                                // Mouse and keyboard (Tab, then Space, Return or Enter).
                                QLTapArea {
                                    objectName: "showMoreArea"
                                    anchors.fill: parent
                                    focusRadius: 4
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.showFullText(row.fullText)
                                }
                            }
                        }
                    }

                    TapHandler {
                        onTapped: root.conversation.tapMessage(row.index)
                        onLongPressed: root.conversation.tapMessage(row.index)
                    }
                    DragHandler {
                        id: slider
                        enabled: row.canSlide
                        target: null
                        xAxis.enabled: true
                        yAxis.enabled: false
                        onTranslationChanged: line.slide = Math.max(0, Math.min(line.revealWidth, -translation.x))
                        onActiveChanged: if (!active) line.slide = 0
                    }
                    Behavior on slide { enabled: !slider.active; NumberAnimation { duration: 150 } }
                }
            }
        }
    }
}
