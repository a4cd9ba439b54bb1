import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit

// An inbox card of one message: title, body (at most `maxBodyLines` lines) and age. The inbox's full
// card (labels, media, audio) arrives with the inbox.
Item {
    id: root

    property var message: ({})
    property int maxBodyLines: 12
    property bool showAudio: false
    signal tapped()

    implicitHeight: column.implicitHeight + 32

    GradientCard {
        anchors.fill: parent

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: root.width - 32
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: root.message.title || ""
                font.family: QLTheme.theme.font("titleMedium").family
                font.pixelSize: QLTheme.theme.font("titleMedium").pixelSize
                font.bold: true
                color: QLTheme.theme.textColor("titleMedium")
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                text: root.message.body || ""
                font: QLTheme.theme.font("bodyMedium")
                color: QLTheme.theme.textColor("bodyMedium")
                wrapMode: Text.Wrap
                maximumLineCount: root.maxBodyLines
                elide: Text.ElideRight
            }
            Text {
                text: root.message.time || ""
                font: QLTheme.theme.font("labelSmall")
                color: QLTheme.theme.textColor("labelSmall")
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
