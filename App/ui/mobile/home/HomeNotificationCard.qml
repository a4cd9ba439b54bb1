import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.DesktopPages

// One recent message in the carousel: a gradient card, tappable as a whole. Critical or high label,
// title, up to three lines of body and the message's age; its first image as a thumbnail.
// A focus scope: a list that gives its current page the focus gives it to the tap area inside.
FocusScope {
    id: root

    property var message: ({})
    // The card has the keyboard's focus.
    readonly property bool keyFocus: tapArea.activeFocus
    signal tapped()

    GradientCard {
        anchors.fill: parent
        anchors.leftMargin: 5
        anchors.rightMargin: 5

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 8
                Item { Layout.preferredHeight: 8 }
                OrangeOutlineText {
                    visible: root.message.imminentThreat === true
                    text: Localization.l10n.critical
                    backgroundColor: "#FFB3261E"
                    textColor: "white"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    Text {
                        objectName: "carouselCardTitle"
                        Layout.fillWidth: true
                        // Whole pixels: the layout gives a fractional width its lower pixel, which
                        // elides a title that fits.
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        text: root.message.title || ""
                        horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                        textFormat: Text.PlainText
                        font.family: QLTheme.theme.font("titleMedium").family
                        font.pixelSize: QLTheme.theme.font("titleMedium").pixelSize
                        font.bold: true
                        color: QLTheme.theme.textColor("titleMedium")
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    OrangeOutlineText {
                        visible: root.message.imminentThreat !== true && root.message.highPriority === true
                        text: Localization.l10n.highPriorty
                    }
                    Item { Layout.fillWidth: true }
                }
                // Plain text: a body's markup is never rendered on a card, nor anything it names fetched.
                Text {
                    objectName: "carouselCardBody"
                    horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
                    Layout.fillWidth: true
                    text: root.message.body || ""
                    textFormat: Text.PlainText
                    font: QLTheme.theme.font("bodyMedium")
                    color: QLTheme.theme.textColor("bodyMedium")
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
                Item { Layout.fillHeight: true }
                Text {
                    textFormat: Text.PlainText
                    text: root.message.timeText || ""
                    font: QLTheme.theme.font("labelSmall")
                    color: QLTheme.theme.textColor("labelSmall")
                }
                Item { Layout.preferredHeight: 8 }
            }

            Rectangle {
                visible: (root.message.imageId || "").length > 0
                Layout.preferredWidth: 72
                Layout.preferredHeight: 72
                radius: 8
                color: QLTheme.theme.colors.surfaceVariant
                clip: true
                ImageViewItem {
                    objectName: "carouselImage"
                    anchors.fill: parent
                    enlarges: false
                    imageId: root.message.imageId || ""
                }
            }
        }
    }

    QLTapArea {
        id: tapArea
        objectName: "homeCardTap"
        focus: true
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
