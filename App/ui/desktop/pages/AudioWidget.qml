import QtQuick
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// One audio clip of an alert as a chip: loading, then play or stop on the alerts' shared clip player.
// Nothing shows when the clip could not be loaded.
Rectangle {
    id: root

    property string alertId: ""
    property string audioId: ""

    // Whether it shows: while its clip loads and once it can play.
    readonly property bool shown: clip.loading || clip.ready

    objectName: "audio-" + audioId
    visible: shown
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    radius: 16
    // An outlined chip: readable in both themes (the dark theme's secondary container and its
    // foreground are one colour).
    color: "transparent"
    border.width: 1
    border.color: QLTheme.theme.colors.outline

    AudioClipState {
        id: clip
        alertId: root.alertId
        audioId: root.audioId
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        QlProgressIndicator {
            visible: clip.loading
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            visible: !clip.loading
            text: clip.playing ? "\u25a0" : "\u25b6"
            color: QLTheme.theme.colors.onSurface
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "audioLabel"
            textFormat: Text.PlainText
            text: clip.loading ? Localization.l10n.loading
                               : clip.playing ? Localization.l10n.playing : Localization.l10n.playAudio
            font: QLTheme.theme.font("labelLarge")
            color: QLTheme.theme.colors.onSurface
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    QLTapArea {
        objectName: "audioTap"
        anchors.fill: parent
        enabled: clip.ready
        cursorShape: Qt.PointingHandCursor
        onClicked: clip.click()
    }
}
