import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Support

// The support page ("/support"): debug logging, the log bundle and the connection test. Five quick taps
// on "Logging" switch the advanced support settings on or off; five on "Diagnostics" open the developer
// tools.
Rectangle {
    id: page
    objectName: "supportPage"

    readonly property var l10n: Localization.l10n
    readonly property alias pageState: supportState

    color: QLTheme.theme.colors.scaffoldBackground

    SupportPageState {
        id: supportState
        onLogFilesZipped: function (folder) {
            zipSuccessPopup.folder = folder
            zipSuccessPopup.open()
        }
    }

    function openDeveloperTools() {
        developerTools.open()
    }

    function testConnection() {
        supportState.beginConnectionTest()
        connectionPopup.open()
    }

    QLAppBar {
        id: bar
        width: parent.width
        title: page.l10n.support
        canGoBack: AppRouter.depth > 1
        onBackRequested: AppRouter.popPage()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: list.implicitHeight
        clip: true

        Column {
            id: list
            width: scroller.width

            QLHiddenFeature {
                objectName: "supportLoggingLabel"
                width: parent.width
                action: function () { supportState.toggleAdvancedSettings() }
                GroupLabel {
                    width: parent.width
                    text: page.l10n.supportLogging
                }
            }
            ListDivider { width: parent.width }
            VerboseLoggingListRow {
                width: parent.width
                pageState: supportState
            }
            ListDivider {
                width: parent.width
                visible: supportState.verboseRowVisible
            }
            ZipLogFilesListRow {
                objectName: "zipLogFilesRow"
                width: parent.width
                pageState: supportState
            }
            ListDivider { width: parent.width }
            QLHiddenFeature {
                objectName: "supportDiagnosticsLabel"
                width: parent.width
                action: page.openDeveloperTools
                GroupLabel {
                    width: parent.width
                    text: page.l10n.supportDiagnostics
                }
            }
            ListDivider { width: parent.width }
            SupportListRow {
                objectName: "testConnectionRow"
                width: parent.width
                title: page.l10n.supportTestConnection
                onTapped: page.testConnection()
            }
            ListDivider {
                width: parent.width
                visible: supportState.advancedEnabled
            }
            Loader {
                objectName: "advancedSettingsLoader"
                width: parent.width
                active: supportState.advancedEnabled
                sourceComponent: AdvancedSettingsWidget { width: list.width }
            }
        }
    }

    // The developer tools belong to this page, so that a page they push comes in front of them.
    DeveloperSettingsDialog {
        id: developerTools
    }

    QLDialogPopup {
        id: zipSuccessPopup
        property string folder: ""
        contentItem: Loader {
            active: zipSuccessPopup.opened || zipSuccessPopup.visible
            sourceComponent: ZipLogFilesSuccess {
                folder: zipSuccessPopup.folder
                pageState: supportState
                contentWidth: Math.min(400, page.width - 96)
                onCloseRequested: zipSuccessPopup.close()
            }
        }
    }

    QLDialogPopup {
        id: connectionPopup
        objectName: "connectionPopup"
        // Closed for good, not stepping aside for a page in front.
        onFinished: supportState.endConnectionTest()
        // Fresh results each time it opens.
        contentItem: Loader {
            active: connectionPopup.opened || connectionPopup.visible
            sourceComponent: QLAlertDialog {
                objectName: "connectionDialog"
                title: page.l10n.supportConnectionDiagnostics
                actions: [
                    QLButton {
                        objectName: "connectionDialogClose"
                        kind: "text"
                        text: page.l10n.close
                        onClicked: connectionPopup.close()
                    }
                ]
                ConnectionDiagnostics {
                    width: Math.min(400, page.width - 96)
                }
            }
        }
    }
}
