import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safety/customForm": a button's form, one item per page, with the counter, Next on
// every item but the last and Submit on the last. The page is left only through its exit dialog.
Rectangle {
    id: root
    objectName: "CustomFormPage"

    property var button
    property string pageName: "CustomFormPage"
    property string route: ""
    property string location: ""

    signal backRequested()

    readonly property alias form: form
    readonly property alias swipe: swipe
    property bool exitDialogOpen: false

    color: QLTheme.theme.colors.scaffoldBackground

    CustomFormModel {
        id: form
        button: root.button
        onExitRequested: root.showExitDialog()
        onEmptyFormFound: Qt.callLater(root.showEmptyDialog)
    }

    Component.onCompleted: {
        form.opened()
        Qt.callLater(root.showCurrentPage)
    }
    Component.onDestruction: form.closing()

    // A form kept from before opens on the page the member was on.
    function showCurrentPage() {
        if (swipe.currentIndex !== form.startIndex)
            swipe.setCurrentIndex(form.startIndex)
        root.focusCurrentPage()
    }

    // The page in view gives the keyboard to its first control.
    function focusCurrentPage() {
        if (swipe.currentItem && !exitDialogOpen)
            swipe.currentItem.focusFirst()
    }

    function showEmptyDialog() {
        QLDialogs.showCustomSizeDialog(root, emptyDialog, { barrierDismissible: false })
    }

    function showExitDialog() {
        if (exitDialogOpen)
            return
        exitDialogOpen = true
        QLDialogs.showCustomSizeDialog(root, exitDialog, { barrierDismissible: false })
    }

    // Next: the following page in 300 ms with an ease.
    function next() {
        if (!form.currentValid || swipe.currentIndex >= swipe.count - 1)
            return
        swipe.incrementCurrentIndex()
    }

    function pressButton() {
        if (form.isLast)
            form.submitForm()
        else
            next()
    }

    Component {
        id: emptyDialog
        QLCommonDialogContent {
            objectName: "customFormEmptyDialog"
            message: Localization.l10n.customFormEmpty
            primaryLabel: Localization.l10n.ok
        }
    }

    Component {
        id: exitDialog
        QLCommonDialogContent {
            id: exitContent
            objectName: "customFormExitDialog"
            titleText: form.exitTitle
            message: Localization.l10n.customFormExitContent
            secondaryLabel: Localization.l10n.cancel
            primaryLabel: Localization.l10n.customFormExitYes
            // "Cancel" gives the keyboard back to the page, so its focus shows again.
            secondaryAction: function () {
                root.exitDialogOpen = false
                exitContent.closeRequested()
                Qt.callLater(root.focusCurrentPage)
            }
            // "Yes, Exit" closes the dialog first, then the page.
            primaryAction: function () {
                root.exitDialogOpen = false
                exitContent.closeRequested()
                form.leave()
            }
        }
    }

    QLLoading {
        objectName: "customFormLoading"
        anchors.fill: parent
        loading: form.loading

        QLAppBar {
            id: appBar
            width: parent.width
            title: Localization.l10n.customForm
            canGoBack: true
            onBackRequested: AppRouter.popPage()
        }

        // A tap beside the fields takes the keyboard focus away.
        MouseArea {
            anchors.fill: parent
            anchors.topMargin: appBar.height
            onClicked: root.forceActiveFocus()
        }

        Text {
            id: counter
            objectName: "customFormCounter"
            textFormat: Text.PlainText
            anchors.top: appBar.bottom
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            text: QLBidi.ltr(form.counter)
            font: QLTheme.theme.font("titleSmall")
            color: QLTheme.theme.colors.onSurfaceVariant
        }

        T.SwipeView {
            id: swipe
            objectName: "customFormSwipe"
            anchors.top: counter.bottom
            anchors.topMargin: 4
            anchors.bottom: actionButton.top
            anchors.bottomMargin: 12
            width: parent.width
            clip: true
            // Swiping only while the current item lets the member go on, in both directions.
            interactive: form.currentValid
            // No Tab stop of its own (it showed nothing): Tab goes on to the page's controls.
            focusPolicy: Qt.NoFocus
            activeFocusOnTab: false

            contentItem: ListView {
                model: swipe.contentModel
                interactive: swipe.interactive
                currentIndex: swipe.currentIndex
                focus: swipe.focus
                spacing: swipe.spacing
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                boundsBehavior: Flickable.StopAtBounds
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: 0
                preferredHighlightEnd: 0
                highlightMoveDuration: 300
                highlightMoveVelocity: -1
                maximumFlickVelocity: 4 * (swipe.availableWidth)
            }

            onCurrentIndexChanged: {
                // Every change of page, by swipe or by Next, takes the keyboard from the page left; the
                // new page's first control takes it.
                root.forceActiveFocus()
                form.currentIndex = currentIndex
                Qt.callLater(root.focusCurrentPage)
            }

            Repeater {
                model: form
                CustomFormItemPage {
                    form: root.form
                    row: index
                    kind: model.kind
                    name: model.name
                    supported: model.supported
                    required: model.required
                    instruction: model.instruction
                    values: model.values
                    firstValue: model.firstValue
                    options: model.options
                    maxLength: model.maxLength
                    maxLines: model.maxLines
                    singleLine: model.singleLine
                    // Only the page in view takes the keyboard: Tab went on into the next page's field, out of
                    // view. Both pages of a swipe stay live while it moves.
                    enabled: T.SwipeView.isCurrentItem || swipe.contentItem.moving
                }
            }
        }

        QLFilledButton {
            id: actionButton
            objectName: "customFormButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 48, 400)
            text: form.isLast ? Localization.l10n.submit : Localization.l10n.next
            enabled: form.currentValid
            pressAction: root.pressButton
        }
    }
}
