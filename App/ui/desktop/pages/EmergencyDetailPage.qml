import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The emergency window's page of an imminent threat ("/emergency/:messageId"), always in the light
// theme: a red title bar with "Critical Communication" and the back button, then the alert in large
// type on white: title, time ago, and the body column beside the answers column when there is
// something to answer or show. It plays the critical tone while shown and marks the alert read.
Rectangle {
    id: root
    objectName: "EmergencyDetailPage"

    property string messageId: ""
    readonly property var theme: QLTheme.lightTheme
    readonly property color red: "#B3261E"
    readonly property real windowHeight: Window.window ? Window.window.height : height

    color: "white"

    EmergencyPageState {
        id: page
        messageId: root.messageId
    }
    // The blocks the emergency window shares with the alert page; it marks read by itself.
    AlertDetailState {
        id: alert
        marksRead: false
        messageId: root.messageId
    }

    QLAppBar {
        id: bar
        objectName: "emergencyAppBar"
        width: parent.width
        theme: root.theme
        backgroundColor: root.red
        hideWindowActions: true
        // The back arrow in white, 36 high.
        leading: QLButton {
            objectName: "emergencyBack"
            kind: "text"
            text: LayoutMirroring.enabled ? "\u2192" : "\u2190"
            font.pixelSize: 36
            foregroundOverride: "white"
            onClicked: page.back()
        }
        titleComponent: Row {
            spacing: 12
            QLSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                source: "qrc:/qt/qml/Quillorane/AlertForms/icons/warning.svg"
                color: "white"
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.l10n.emergencyAlertTitle
                font: root.theme.font("titleLarge")
                color: "white"
            }
        }
        centerTitle: true
    }

    QlProgressIndicator {
        objectName: "emergencyLoading"
        anchors.centerIn: parent
        width: 36
        height: 36
        visible: !page.hasAlert
    }

    Flickable {
        id: scroll
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: page.hasAlert
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: 24
            width: scroll.width - 48
            y: Math.max(24, (scroll.height - implicitHeight) / 2)
            spacing: 0

            Text {
                objectName: "emergencyTitle"
                textFormat: Text.PlainText
                width: parent.width
                text: alert.title
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 12
                font.family: root.theme.fontFamily
                font.pixelSize: 50
                font.bold: true
                color: root.red
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "emergencyTimeAgo"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: alert.timeAgo
                font: root.theme.font("bodyMedium")
                color: root.theme.textColor("bodyMedium")
            }
            Item { width: 1; height: 16 }

            Row {
                width: parent.width
                spacing: 24

                Column {
                    id: firstColumn
                    objectName: "emergency-first-column"
                    width: page.secondColumn ? (parent.width - parent.spacing) / 2 : parent.width
                    spacing: 8

                    Row {
                        objectName: "emergencyConfirmedNote"
                        visible: alert.showConfirmed
                        spacing: 8
                        QLSvg {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/check.svg"
                            color: root.theme.colors.primary
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: Localization.l10n.alreadyConfirmed
                            font: root.theme.font("titleMedium")
                            color: root.theme.colors.primary
                        }
                    }
                    // The rich version whenever there is one, whatever the member's preference.
                    Rectangle {
                        objectName: "emergencyRichBody"
                        visible: page.richTextFile.length > 0
                        width: Math.min(parent.width, root.width)
                        height: visible ? Math.min(root.windowHeight / 2, Math.max(160, rich.renderer.implicitHeight)) : 0
                        color: "white"
                        QLWebView {
                            id: rich
                            theme: QLTheme.lightTheme
                            anchors.fill: parent
                            url: page.richTextFile
                        }
                    }
                    Flickable {
                        objectName: "emergencyBody"
                        visible: page.richTextFile.length === 0
                        width: parent.width
                        height: visible ? Math.min(root.windowHeight / 2, bodyText.implicitHeight) : 0
                        contentHeight: bodyText.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        Text {
                            id: bodyText
                            textFormat: Text.PlainText
                            width: parent.width
                            text: page.body
                            wrapMode: Text.Wrap
                            font.family: root.theme.fontFamily
                            font.pixelSize: 20
                            font.weight: Font.Medium
                            color: root.theme.textColor("bodyMedium")
                        }
                    }
                    Flow {
                        objectName: "emergencyAudioBlock"
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: alert.audios
                            AudioWidget {
                                alertId: modelData.alertId
                                audioId: modelData.id
                            }
                        }
                    }
                    AlertDetailAttachments {
                        width: parent.width
                        state: alert
                    }
                }

                Column {
                    id: secondColumn
                    objectName: "emergency-second-column"
                    visible: page.secondColumn
                    width: visible ? (parent.width - parent.spacing) / 2 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0

                    AlertDetailBanner {
                        width: parent.width
                        visible: alert.imageIds.length > 0
                        height: visible ? Math.min(root.windowHeight / 3, 370) : 0
                        state: alert
                        fillMode: Image.PreserveAspectFit
                    }
                    Item { width: 1; height: 16 }
                    ConfirmReceiptButton {
                        messageId: root.messageId
                        showConfirmedNote: false
                        theme: root.theme
                    }
                    // The conference bridge in the light theme.
                    Column {
                        objectName: "emergencyConference"
                        visible: alert.hasConference
                        width: parent.width
                        spacing: 6
                        topPadding: 8
                        bottomPadding: 8
                        QLButton {
                            theme: root.theme
                            text: "\u260e " + Localization.l10n.conferenceButtonTitle
                            onClicked: alert.dialConference()
                        }
                        Text {
                            textFormat: Text.PlainText
                            // Isolated left to right, as on the alert page.
                            text: Localization.l10n.conferenceBridgeNo + " " + QLBidi.ltr(alert.conferenceNumber)
                            font: root.theme.font("bodyMedium")
                            color: root.theme.textColor("bodyMedium")
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: Localization.l10n.conferenceBridgeCode + " " + QLBidi.ltr(alert.conferenceCode)
                            font: root.theme.font("bodyMedium")
                            color: root.theme.textColor("bodyMedium")
                        }
                    }
                    Loader {
                        width: parent.width
                        active: page.showPoll
                        sourceComponent: InlinePollWidget {
                            messageId: root.messageId
                            theme: root.theme
                        }
                    }
                    Rectangle {
                        visible: page.showReply
                        width: parent.width
                        height: 1
                        color: root.theme.colors.divider
                    }
                    IconLabelButton {
                        objectName: "Auto_Button_respond-message"
                        visible: page.showReply
                        kind: "text"
                        theme: root.theme
                        text: Localization.l10n.replyMessageHint
                        iconSource: "qrc:/qt/qml/Quillorane/AlertForms/icons/reply.svg"
                        onClicked: replySheet.open()
                    }
                }
            }
        }
    }

    ReplySheet {
        id: replySheet
        messageId: root.messageId
        afterSend: function () { page.reloadAlert() }
    }
}
