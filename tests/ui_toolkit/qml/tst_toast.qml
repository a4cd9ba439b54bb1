import QtQuick
import QtTest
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
        }

        function test_normalToastStandsAtTheBottomOnThePrimaryColour() {
            Toast.show("Saved")
            compare(host.count, 1)
            const bar = host.bars[0]
            compare(bar.color, QLTheme.theme.colors.primary)
            tryCompare(bar, "y", page.height - 16 - bar.height, 2000)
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

        function test_twoQuickToastsAreBothShownThenBothLeave() {
            Toast.show("First")
            Toast.show("Second")
            compare(host.count, 2)
            verify(host.bars[1].z >= host.bars[0].z)
            // Well inside their 3 s both are still there.
            wait(1000)
            compare(host.count, 2)
            // Each leaves after 3 s on screen plus the slide-out; the bound is generous.
            tryCompare(host, "count", 0, 10000)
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
            tryCompare(bar, "y", page.height - QLMessageBar.margin - bar.height, 2000)
            const undo = findChild(bar, "undoButton")
            compare(undo.text, "Undo")
            mouseClick(undo)
            compare(undone, 1)
            bar.dismiss()
            tryCompare(host, "count", 0, 3000)
        }

        // The window's host stands above an open modal dialog or sheet: the toast is the topmost thing
        // where it is drawn.
        function test_overlaidToastStandsAboveAnOpenDialog() {
            const sheet = createTemporaryObject(modalSheetComponent, page)
            sheet.open()
            tryCompare(sheet, "opened", true)
            const overlaid = createTemporaryObject(overlaidHostComponent, page)
            // The page's host stays the one flush bars go to.
            QLFlushbar.host = host
            const bar = overlaid.showBar("This message is already expired.")
            tryCompare(bar, "y", page.height - QLMessageBar.margin - bar.height, 2000)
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
            tryCompare(bar, "y", page.height - QLMessageBar.margin - bar.height, 2000)
            // A second show() is the same bar.
            compare(flushbar.show(), null)
            compare(host.count, 1)
            const undo = findChild(bar, "undoButton")
            compare(undo.text, "Undo")
            mouseClick(undo)
            compare(undone, 1)
            flushbar.dismiss()
            tryCompare(host, "count", 0, 3000)
        }
    }
}
