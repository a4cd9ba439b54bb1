import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

Item {
    id: page
    width: 1000
    height: 700

    QLMessageBarHost {
        id: host
        anchors.fill: parent
    }

    Component {
        id: overlaidHostComponent
        QLMessageBarHost { overlaid: true; anchors.fill: parent }
    }

    Component {
        id: modalSheetComponent
        QLDialogPopup {
            dismissible: false
            width: 700
            height: 600
            contentItem: Rectangle { color: "white" }
        }
    }

    TestCase {
        name: "Toast"
        when: windowShown

        function initTestCase() {
            QLMessageBar.setDefaults(QLTheme.theme.colors.primary)
        }

        function cleanup() {
            for (const bar of host.bars)
                bar.destroy()
            host.bars = []
            host.toastBar = null
            host.shownToast = null
            host.waiting = []
        }

        function test_normalToastStandsAtTheBottomOnThePrimaryColour() {
            Toast.show("Saved")
            compare(host.count, 1)
            const bar = host.bars[0]
            compare(bar.color, QLTheme.theme.colors.primary)
            tryCompare(bar, "y", page.height - 16 - bar.height, TestPatience.ms)
            compare(bar.width, 600)
            compare(bar.x, (page.width - 600) / 2)
        }

        function test_colourByKind_data() {
            return [
                { tag: "error", type: ToastType.Error, color: "#b3261e" },
                { tag: "status", type: ToastType.Status, color: "#237804" },
            ]
        }
        function test_colourByKind(data) {
            Toast.show("Outcome", data.type)
            compare(host.bars[0].color, data.color)
        }

        // Toasts asked for at once are shown one after the other, each for its whole time, in order:
        // a later one never covers an earlier one.
        function test_quickToastsAreQueuedInOrder() {
            Toast.show("Your unavailability has been created for Ward A.", ToastType.Status)
            Toast.show("Overlaps a shift", ToastType.Error)
            Toast.show("Third")
            compare(host.count, 1)
            const first = host.bars[0]
            compare(first.text, "Your unavailability has been created for Ward A.")
            compare(first.color, "#237804")
            compare(host.waiting.length, 2)
            // The first stands its whole 3 s alone (a timer may fire a little early): the bars change no
            // sooner than 2.5 s after it came.
            const shownAt = Date.now()
            let changedAt = 0
            const note = () => { if (!changedAt) changedAt = Date.now() }
            host.barsChanged.connect(note)
            try {
                tryVerify(() => changedAt > 0, TestPatience.ms)
            } finally {
                host.barsChanged.disconnect(note)
            }
            verify(changedAt - shownAt >= 2500, "the bars changed after " + (changedAt - shownAt) + " ms")
            tryVerify(() => host.count === 1 && host.bars[0].text === "Overlaps a shift", TestPatience.ms)
            const second = host.bars[0]
            compare(second.color, "#b3261e")
            tryCompare(second, "y", page.height - 16 - second.height, TestPatience.ms)
            tryVerify(() => host.count === 1 && host.bars[0].text === "Third", TestPatience.ms)
            tryCompare(host, "count", 0, TestPatience.ms)
            compare(host.waiting.length, 0)
        }

        // The same toast asked for again while it is on screen or waiting is shown once.
        function test_repeatedToastIsShownOnce() {
            Toast.show("Could not load the events", ToastType.Error)
            Toast.show("Could not load the events", ToastType.Error)
            Toast.show("Saved")
            Toast.show("Saved")
            compare(host.waiting.length, 1)
            // Another kind with the same text is another toast.
            Toast.show("Saved", ToastType.Status)
            compare(host.waiting.length, 2)
            tryVerify(() => host.count === 1 && host.bars[0].text === "Saved", TestPatience.ms)
            tryCompare(host, "count", 0, TestPatience.ms)
        }

        // A toast waits while an undo bar stands at the bottom, then shows.
        function test_toastWaitsForTheUndoBar() {
            const undo = host.showUndoBar("Answer sent", "#123456", "white", function () {})
            Toast.show("This message is already expired.")
            compare(host.count, 1)
            verify(host.bars[0].undoBar)
            undo.dismiss()
            tryVerify(() => host.count === 1 && host.bars[0].text === "This message is already expired.", TestPatience.ms)
            tryCompare(host, "count", 0, TestPatience.ms)
        }

        function test_plainBarIsItsTextPlusTheVerticalPadding_data() {
            return [
                { tag: "one line", text: "Saved" },
                { tag: "wrapped", text: "A long message that has to wrap onto more than one line inside the six hundred wide bar, so it grows" },
            ]
        }
        function test_plainBarIsItsTextPlusTheVerticalPadding(data) {
            const bar = host.showBar(data.text)
            const text = findChild(bar, "barText")
            verify(text.implicitHeight > 0)
            compare(bar.height, text.implicitHeight + 20)
        }

        function test_undoBarStaysAtTheBottomAndRunsUndo() {
            let undone = 0
            const bar = host.showUndoBar("Answer sent", "#123456", "white", function () { undone++ })
            verify(bar.undoBar)
            tryCompare(bar, "y", page.height - QLMessageBar.margin - bar.height, TestPatience.ms)
            const undo = findChild(bar, "undoButton")
            compare(undo.text, "Undo")
            mouseClick(undo)
            compare(undone, 1)
            bar.dismiss()
            tryCompare(host, "count", 0, TestPatience.ms)
        }

        // The window's host stands above an open modal dialog or sheet: the toast is the topmost thing
        // where it is drawn.
        function test_overlaidToastStandsAboveAnOpenDialog() {
            const sheet = createTemporaryObject(modalSheetComponent, page)
            sheet.open()
            tryCompare(sheet, "opened", true, TestPatience.ms)
            const overlaid = createTemporaryObject(overlaidHostComponent, page)
            // The page's host stays the one flush bars go to.
            QLFlushbar.host = host
            const bar = overlaid.showBar("This message is already expired.")
            tryCompare(bar, "y", page.height - QLMessageBar.margin - bar.height, TestPatience.ms)
            const layer = overlaid.parent
            verify(layer !== page)
            verify(overlaid.z > sheet.z)
            const centre = bar.mapToItem(layer, bar.width / 2, bar.height / 2)
            compare(layer.childAt(centre.x, centre.y), overlaid)
            bar.dismiss()
            sheet.close()
        }

        function test_undoFlushbarIsBuiltThenShownAtTheBottom() {
            let undone = 0
            const flushbar = QLFlushbar.undoFlushbar("Sending response (Yes)", "#3355aa", function () { undone++ }, "#ffeeaa")
            // Built, not shown.
            compare(host.count, 0)
            const bar = flushbar.show()
            compare(host.count, 1)
            verify(bar.undoBar)
            compare(bar.color, "#3355aa")
            compare(bar.undoTextColor, "#ffeeaa")
            tryCompare(bar, "y", page.height - QLMessageBar.margin - bar.height, TestPatience.ms)
            // A second show() is the same bar.
            compare(flushbar.show(), null)
            compare(host.count, 1)
            const undo = findChild(bar, "undoButton")
            compare(undo.text, "Undo")
            mouseClick(undo)
            compare(undone, 1)
            flushbar.dismiss()
            tryCompare(host, "count", 0, TestPatience.ms)
        }
    }
}
