import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

Item {
    id: page
    width: 800
    height: 700

    property int boxesDestroyed: 0

    Component {
        id: responsive
        QlResponsiveDialog {
            title: "Choose"
            cancelLabel: "Cancel"
            contentComponent: Component {
                Rectangle { property var dialog; objectName: "dialogContent"; color: "teal" }
            }
        }
    }

    Component {
        id: common
        QLCommonDialogContent { message: "Saved." }
    }

    Component {
        id: narrowing
        QLCommonDialogContent {
            objectName: "narrowingDialog"
            message: "A message long enough to be wrapped once the window is narrowed to the width of a phone."
            maxMessageWidth: Math.min(400, page.width - 96)
        }
    }

    Component {
        id: box
        Rectangle {
            signal closeRequested()
            objectName: "plainBox"
            width: 120
            height: 80
            color: "orange"
            Component.onDestruction: page.boxesDestroyed++
        }
    }

    Component {
        id: hidden
        QLHiddenFeature {
            Text { text: "Version 1.0" }
        }
    }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_narrowWindowGivesAPageWithABackButton() {
            const dialog = createTemporaryObject(responsive, page, { availableWidth: 599, availableHeight: 500 })
            verify(!dialog.wide)
            compare(dialog.width, 599)
            verify(findNamed(dialog, "responsiveDialogPage").visible)
            verify(!findNamed(dialog, "responsiveDialogAlert").visible)
            const appBar = findNamed(dialog, "responsiveDialogAppBar")
            compare(appBar.title, "Choose")
            verify(appBar.canGoBack)
            const content = findNamed(dialog, "dialogContent")
            compare(content.dialog, dialog)
            compare(content.width, 599)
            const closed = signalSpy.createObject(page, { target: dialog, signalName: "closeRequested" })
            appBar.backRequested()
            compare(closed.count, 1)
        }

        function test_wideWindowGivesA600By600Dialog() {
            const dialog = createTemporaryObject(responsive, page, { availableWidth: 600, availableHeight: 500 })
            verify(dialog.wide)
            verify(findNamed(dialog, "responsiveDialogAlert").visible)
            verify(!findNamed(dialog, "responsiveDialogPage").visible)
            const content = findNamed(dialog, "dialogContent")
            compare(content.width, 600)
            compare(content.height, 600)
            const cancel = findNamed(dialog, "cancelButton")
            compare(cancel.text, "Cancel")
            const closed = signalSpy.createObject(page, { target: dialog, signalName: "closeRequested" })
            mouseClick(cancel)
            compare(closed.count, 1)
        }

        function test_commonDialogHasOneLocalisedOkButtonThatCloses() {
            let closedAfter = false
            QLDialogs.showCustomSizeDialog(page, common).then(function () { closedAfter = true })
            const popupContent = findContent("dialogMessage")
            verify(popupContent !== null)
            compare(popupContent.text, "Saved.")
            const dialog = popupContent.parent.parent.parent.parent
            verify(!findNamed(dialog, "secondaryButton").visible)
            const ok = findNamed(dialog, "primaryButton")
            compare(ok.text, "OK")
            mouseClick(ok)
            tryVerify(function () { return closedAfter }, TestPatience.ms)
        }

        function test_nonDismissibleDialogSurvivesAClickOutside() {
            let closed = false
            QLDialogs.showCustomSizeDialog(page, box, { barrierDismissible: false }).then(function () { closed = true })
            const content = findContent("plainBox")
            verify(content !== null)
            tryVerify(function () { return content.visible && content.width === 120 }, TestPatience.ms)
            mouseClick(page, 10, 10)
            wait(0)
            verify(!closed)
            verify(findContent("plainBox") !== null)
            content.closeRequested()
            tryVerify(function () { return closed }, TestPatience.ms)
            // A closed dialog leaves nothing of its content behind.
            tryCompare(page, "boxesDestroyed", 1, TestPatience.ms)

            let closedToo = false
            QLDialogs.showCustomSizeDialog(page, box).then(function () { closedToo = true })
            const second = findContent("plainBox")
            tryVerify(function () { return second.visible }, TestPatience.ms)
            mouseClick(page, 10, 10)
            tryVerify(function () { return closedToo }, TestPatience.ms)
        }

        // Escape cancels every dialog, also one that a click outside leaves open.
        function test_escapeClosesWhatMayBeDismissed_data() {
            return [
                { tag: "dismissible dialog", dismissible: true, closes: true },
                { tag: "dialog that must be answered", dismissible: false, closes: true },
            ]
        }
        function test_escapeClosesWhatMayBeDismissed(data) {
            let closed = false
            QLDialogs.showCustomSizeDialog(page, common, { barrierDismissible: data.dismissible }).then(function () { closed = true })
            const message = findContent("dialogMessage")
            tryVerify(function () { return message !== null && message.visible }, TestPatience.ms)
            keyClick(Qt.Key_Escape)
            if (data.closes) {
                tryVerify(function () { return closed }, TestPatience.ms)
                return
            }
            wait(0)
            verify(!closed)
            mouseClick(findNamed(message.parent.parent.parent.parent, "primaryButton"))
            tryVerify(function () { return closed }, TestPatience.ms)
        }

        // A dialog opened in a wide window (full screen) follows the window when it is made narrow.
        function test_openDialogNarrowsWithTheWindow() {
            QLDialogs.showCustomSizeDialog(page, narrowing)
            const content = findContent("narrowingDialog")
            verify(content !== null)
            tryVerify(function () { return content.visible && content.width > 400 }, TestPatience.ms)
            const wide = content.width
            page.width = 440
            tryVerify(function () { return content.width < wide }, TestPatience.ms)
            verify(content.width <= 440, "the dialog is " + content.width + " wide in a 440 window")
            content.closeRequested()
            page.width = 800
        }

        function test_monthPickerOffersOnlyMonthsInRange() {
            let chosen = undefined
            QLDialogs.showQlMonthPicker(page, new Date(2024, 2, 10), new Date(2024, 4, 1), new Date(2025, 1, 5))
                .then(function (d) { chosen = d })
            const year = findContent("monthPickerYear")
            compare(year.text, "2024")
            const february = findContent("month1")
            mouseClick(february)    // February 2024: before the range
            wait(0)
            verify(chosen === undefined)
            mouseClick(findContent("nextYear"))
            compare(year.text, "2025")
            mouseClick(findContent("month1"))    // February 2025: the last month
            tryVerify(function () { return chosen !== undefined }, TestPatience.ms)
            compare(QLDays.year(chosen), 2025)
            compare(QLDays.month(chosen), 2)
        }

        function test_fiveQuickTapsRunTheHiddenAction() {
            let runs = 0
            const label = createTemporaryObject(hidden, page, { action: function () { runs++ } })
            for (let i = 0; i < 5; ++i)
                mouseClick(label)
            compare(runs, 1)
        }

        // Dialog content lives in the window's overlay, outside the test page.
        function findContent(name) {
            return findNamed(page.Window.window.contentItem, name)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
