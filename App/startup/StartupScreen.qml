import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Startup

// The start-up screen: progress while the start-up task runs; 5 s after it is first shown the delay
// text (with the cause a failed attempt names below it) and Exit, and Retry once the task has failed.
AppLoadingWidget {
    id: root
    objectName: "startupScreen"
    property StartupScreenState startup: StartupScreenState

    Component.onCompleted: if (startup) startup.screenShown()

    Item { Layout.preferredHeight: 20 }
    Text {
        objectName: "startingDelayText"
        textFormat: Text.PlainText
        visible: root.startup && root.startup.actionsShown
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Localization.l10n.appStartingDelay
        font: QLTheme.theme.font("titleMedium")
        color: QLTheme.theme.textColor("titleMedium")
    }
    // What the latest failed attempt names as the cause (a missing or locked keyring, a full data folder), under the notice.
    Text {
        objectName: "startupTroubleDetail"
        visible: root.startup && root.startup.actionsShown && root.startup.troubleDetail.length > 0
        Layout.fillWidth: true
        Layout.topMargin: 12
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: root.startup ? root.startup.troubleDetail : ""
        font: QLTheme.theme.font("bodyMedium")
        color: QLTheme.theme.textColor("bodyMedium")
    }
    Item { Layout.preferredHeight: 20 }
    // The ring is centred by anchors in a row that the layout places from the first frame: an item
    // that turns visible inside a layout is drawn where it was until the next layout pass.
    Item {
        Layout.fillWidth: true
        Layout.preferredHeight: progress.implicitHeight
        visible: !(root.startup && root.startup.failed)
        QLCircularProgressIndicator {
            id: progress
            objectName: "startupProgress"
            visible: root.startup && !root.startup.failed
            anchors.horizontalCenter: parent.horizontalCenter
            strokeWidth: 4
        }
    }
    Item { Layout.preferredHeight: 20; visible: root.startup && !root.startup.failed }
    RowLayout {
        visible: root.startup && root.startup.actionsShown
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        QLButton {
            objectName: "retryButton"
            visible: root.startup && root.startup.failed
            text: Localization.l10n.retry
            onClicked: root.startup.retry()
        }
        Item { Layout.preferredWidth: 20; visible: root.startup && root.startup.failed }
        QLButton {
            objectName: "exitButton"
            text: Localization.l10n.exit
            error: true
            onClicked: root.startup.exit()
            // The theme's error colour, flat.
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: QLTheme.theme.colors.error
            }
        }
    }
}
