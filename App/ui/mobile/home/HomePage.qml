import QtQuick
import Quillorane.Home
import Quillorane.Localization
import Quillorane.UiToolkit

// The page of "/home": the selected tab's page and, under 600 wide with no inbox message selected, the
// bottom navigation bar (from 600 the side navigation of the page frame takes its place). Its state
// runs the first-build steps and the SOS and journey reactions while the page exists, and asks for the
// two dialogs, which a tap outside leaves open; the safety tip shows only while the page is on top.
Rectangle {
    id: root
    objectName: "homePage"
    color: QLTheme.theme.colors.background

    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property bool barShown: HomeNavigation.showsBottomBar(windowWidth, HomeNavigation.messageSelected)
    property bool firstFrameSeen: false
    property string askedCountry: ""
    // The pages of the communications and settings tabs, handed over by the app shell: this module builds
    // on neither the inbox's nor the settings' module.
    property Component commsPage: null
    property Component settingsPage: null

    HomePageState {
        id: pageState
        onEmergencyLocationConfirmationRequested: function (country) {
            root.askedCountry = country
            QLDialogs.showCustomSizeDialog(root, emergencyLocationDialog, { barrierDismissible: false })
        }
    }

    Connections {
        target: root.Window.window
        enabled: !root.firstFrameSeen
        function onFrameSwapped() {
            root.firstFrameSeen = true
            pageState.afterFirstFrame()
        }
    }

    Loader {
        id: body
        objectName: "homeBody"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bar.visible ? bar.top : parent.bottom
        sourceComponent: HomeNavigation.selectedTab === 1 ? commsTab
                       : HomeNavigation.selectedTab === 2 ? settingsTab : homeTab
    }

    HomeNavigationBar {
        id: bar
        visible: root.barShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: implicitHeight
    }

    Component { id: homeTab; HomeTab {} }
    Component {
        id: commsTab
        Loader { objectName: "commsTab"; sourceComponent: root.commsPage }
    }
    Component {
        id: settingsTab
        Loader { objectName: "settingsTab"; sourceComponent: root.settingsPage }
    }

    Component {
        id: emergencyLocationDialog
        QLCommonDialogContent {
            id: locationDialog
            maxMessageWidth: Math.min(400, root.width - 96)
            objectName: "emergencyLocationDialog"
            property string country
            Component.onCompleted: country = root.askedCountry
            titleText: Localization.l10n.emergencyLocation
            message: pageState.emergencyLocationText(country)
            secondaryLabel: Localization.l10n.noText
            primaryLabel: Localization.l10n.yesText
            primaryAction: function () {
                pageState.confirmEmergencyCountry(locationDialog.country)
                locationDialog.closeRequested()
            }
        }
    }

    // The safety-settings tip: one at a time, shown only while this page is the top page (never over
    // the emergency window, a page pushed above or an alert shown); it waits for the page to come back on top.
    // Made when a tip is pending, not with the page.
    Loader {
        active: pageState.tipPending
        sourceComponent: QLCustomSizeDialog {
            id: safetyTip
            objectName: "safetyTipPopup"
            parent: root.Window.window ? root.Window.window.contentItem : root
            dismissible: false
            visible: pageState.tipPending && pageState.onTop
            content: QLCommonDialogContent {
                id: tipDialog
                maxMessageWidth: Math.min(400, root.width - 96)
                objectName: "safetyTipDialog"
                titleText: Localization.l10n.safety
                message: pageState.safetyTipText(pageState.tipOrganization)
                primaryAction: function () {
                    pageState.openSafetySettings()
                }
                // The tip has one way out, its button: Escape takes it as well.
                cancelAction: primaryAction
            }
        }
    }
}
