import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit
import Quillorane.Localization

// The start-up screen: progress while the start-up task runs; after 5 s the delay text and Exit, and
// Retry once the task has failed.
AppLoadingWidget {
    id: root
    objectName: "startupScreen"
    property var state: null

    Component.onCompleted: if (state) state.screenShown()

    Item { Layout.preferredHeight: 20 }
    Text {
        objectName: "startingDelayText"
        visible: root.state && root.state.actionsShown
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Localization.l10n.appStartingDelay
        font: QLTheme.theme.font("titleMedium")
        color: "#ffffff"
    }
    Item { Layout.preferredHeight: 20 }
    QLCircularProgressIndicator {
        objectName: "startupProgress"
        visible: root.state && !root.state.failed
        Layout.alignment: Qt.AlignHCenter
        strokeWidth: 4
        color: "#ffffff"
    }
    Item { Layout.preferredHeight: 20; visible: root.state && !root.state.failed }
    RowLayout {
        visible: root.state && root.state.actionsShown
        Layout.alignment: Qt.AlignHCenter
        spacing: 0
        QLButton {
            objectName: "retryButton"
            visible: root.state && root.state.failed
            text: Localization.l10n.retry
            onClicked: root.state.retry()
        }
        Item { Layout.preferredWidth: 20; visible: root.state && root.state.failed }
        QLButton {
            objectName: "exitButton"
            text: Localization.l10n.exit
            error: true
            onClicked: root.state.exit()
        }
    }
}
