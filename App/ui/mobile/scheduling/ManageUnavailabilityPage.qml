import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Scheduling
import Quillorane.UiToolkit

// "/manageUnavailability": "Add Unavailability" and the member's entries, pulled down to refresh.
Rectangle {
    id: root
    objectName: "manageUnavailabilityPage"

    property alias pageState: pageState
    property int pendingDelete: -1

    color: QLTheme.theme.colors.scaffoldBackground

    ManageUnavailabilityState { id: pageState }

    function askDelete(index) {
        pendingDelete = index
        QLDialogs.showCustomSizeDialog(root, deleteDialog, { barrierDismissible: true })
    }

    QLAppBar {
        id: bar
        width: parent.width
        title: Localization.l10n.manageUnavailability
        canGoBack: true
        automaticallyImplyLeading: true
        onBackRequested: AppRouter.popPage()
    }

    QLButton {
        id: addButton
        objectName: "addUnavailability"
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        height: Math.max(40, implicitHeight)
        kind: "elevated"
        text: "+  " + Localization.l10n.addUnavailability
        onClicked: pageState.addUnavailability()
    }
    Rectangle {
        id: divider
        anchors.top: addButton.bottom
        anchors.topMargin: 8
        width: parent.width
        height: 1
        color: QLTheme.theme.colors.divider
    }

    ListView {
        id: list
        objectName: "unavailabilityList"
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        // Can always be pulled down.
        boundsBehavior: Flickable.DragOverBounds
        model: pageState.entries
        delegate: UnavailabilityEventRow {
            required property var modelData
            width: ListView.view.width
            entry: modelData
            onEditRequested: function (i) { pageState.editEntry(i) }
            onDeleteRequested: function (i) { root.askDelete(i) }
        }
        Text {
            objectName: "noItemsFound"
            textFormat: Text.PlainText
            visible: list.count === 0
            anchors.horizontalCenter: parent.horizontalCenter
            y: 24
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Localization.l10n.noItemsFound
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }
    QlRefreshIndicatorWrapper {
        anchors.fill: list
        list: list
        refreshAction: function () {
            return new Promise(function (resolve) { pageState.refresh(resolve) })
        }
    }

    Component {
        id: deleteDialog
        QLCommonDialogContent {
            objectName: "deleteDialog"
            maxMessageWidth: Math.min(400, root.width - 96)
            titleText: Localization.l10n.deleteUnavailability
            message: Localization.l10n.deleteStaffSubstitution
            secondaryLabel: Localization.l10n.cancel
            primaryLabel: Localization.l10n.continueBtn
            primaryAction: function () {
                // Closed at once; the list follows the server's answer.
                pageState.deleteEntry(root.pendingDelete)
                closeRequested()
            }
        }
    }
}
