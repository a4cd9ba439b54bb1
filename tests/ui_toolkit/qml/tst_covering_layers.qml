import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtTest
import Quillorane.UiToolkit
import Quillorane.TestSupport

// What covers the window owns the keyboard: while a dialog or a sheet is open, no key reaches a control
// under it, and nothing under it keeps the focus it is given; closed, it gives the keyboard back to its
// opener. A layer made on a page, or made at the window's root from a page, steps aside while another page
// stands in front of it (that page takes the keyboard) and comes back, with what was typed in it, when its
// page shows again; it ends with its page. One of no page goes with the page in front when it opened.
Item {
    id: page
    width: 500
    height: 600

    // What the controls under the layer were pressed for.
    property var pressed: []

    Component {
        id: stage
        Item {
            id: stageRoot
            anchors.fill: parent
            property alias stack: stack
            readonly property var layers: ({ "dialog": dialog, "sheet": sheet })
            StackView {
                id: stack
                anchors.fill: parent
                initialItem: Column {
                    objectName: "firstPage"
                    property alias opener: opener
                    QLTapArea {
                        objectName: "before"
                        width: 100
                        height: 30
                        onClicked: page.pressed.push(objectName)
                    }
                    QLTapArea {
                        id: opener
                        objectName: "opener"
                        width: 100
                        height: 30
                        onClicked: stageRoot.layers[stageRoot.kind].open()
                    }
                    QLButton {
                        objectName: "under"
                        text: "Under"
                        onClicked: page.pressed.push(objectName)
                    }
                    QLTapArea {
                        objectName: "after"
                        width: 100
                        height: 30
                        onClicked: page.pressed.push(objectName)
                    }
                    // A toolkit dialog, as the pages make theirs.
                    QLDialogPopup {
                        id: dialog
                        objectName: "dialog"
                        contentItem: Column {
                            function cancel() { dialog.close() }
                            QLButton { objectName: "dialogFirst"; text: "One" }
                            TextField { objectName: "dialogField"; width: 200 }
                            QLButton { objectName: "dialogLast"; text: "Two" }
                        }
                    }
                    // A sheet as a page holds one: modal, without taking the keyboard itself.
                    Popup {
                        id: sheet
                        objectName: "sheet"
                        parent: Overlay.overlay
                        modal: true
                        closePolicy: Popup.CloseOnEscape
                        width: 300
                        height: 200
                        QLFocusReturn.enabled: true
                        QLPageLayer.enabled: true
                        contentItem: Column {
                            TextField { objectName: "sheetField"; width: 200 }
                            QLButton { objectName: "sheetButton"; text: "Three" }
                        }
                    }
                }
            }
            property string kind: "dialog"
        }
    }

    // A page that opens dialogs at the window's root, as the toolkit's helpers and fields make them.
    Component {
        id: dialogPage
        Column {
            objectName: "dialogPage"
            property alias dateField: dateField
            property alias timeField: timeField
            QLTapArea { objectName: "dialogOpener"; width: 100; height: 30 }
            QLDateField {
                id: dateField
                pattern: "dd/MM/yyyy"
                firstDate: new Date(2024, 0, 1)
                lastDate: new Date(2025, 11, 31)
                initialDate: new Date(2024, 4, 20)
            }
            QLTimeField { id: timeField; initialHour: 9; initialMinute: 5 }
        }
    }

    // The content of a dialog of its own size, with a field to type in.
    Component {
        id: box
        Rectangle {
            signal closeRequested()
            function cancel() { closeRequested() }
            implicitWidth: 240
            implicitHeight: 80
            TextField { objectName: "boxField"; width: 200 }
        }
    }

    // The page that comes in front by itself.
    Component {
        id: frontPage
        Rectangle {
            objectName: "frontPage"
            color: "white"
            QLTapArea { objectName: "frontControl"; width: 100; height: 30 }
        }
    }

    // A page that comes in front and gives its entry the keyboard at once, as a journey's PIN page does.
    Component {
        id: entryPage
        Rectangle {
            objectName: "entryPage"
            color: "white"
            property alias entry: entry
            QLTapArea { objectName: "entryPageBack"; width: 100; height: 30 }
            TextField { id: entry; objectName: "entry"; y: 40; width: 200 }
            Component.onCompleted: entry.forceActiveFocus()
        }
    }

    // A page with a file dialog of Qt Quick Dialogs, as the photo picker is made.
    Component {
        id: pickerPage
        Column {
            objectName: "pickerPage"
            property alias picker: picker
            QLTapArea { objectName: "pickerOpener"; width: 100; height: 30; onClicked: picker.open() }
            FileDialog {
                id: picker
                fileMode: FileDialog.OpenFile
                QLPageLayer.enabled: true
            }
        }
    }

    TestCase {
        name: "CoveringLayers"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item && item.contentItem.objectName !== undefined) {
                const found = findNamed(item.contentItem, name)
                if (found)
                    return found
            }
            return null
        }
        function focused() { return page.Window.activeFocusItem }
        function inside(item, outer) {
            for (let at = item; at; at = at.parent) {
                if (at === outer)
                    return true
            }
            return false
        }
        function layerItem(layer) { return layer.contentItem.parent }

        function init() {
            page.pressed = []
            page.forceActiveFocus()
        }

        function openFromKeyboard(made, kind) {
            made.kind = kind
            const first = made.stack.currentItem
            first.opener.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const layer = made.layers[kind]
            tryVerify(function () { return layer.opened }, TestPatience.ms)
            return layer
        }

        function test_keysStayInTheLayer_data() {
            return [
                { tag: "dialog", kind: "dialog" },
                { tag: "sheet", kind: "sheet" },
            ]
        }
        // Tab, Shift+Tab, the arrows, Space and Return with the layer open press nothing under it and leave
        // the keyboard in it; Escape closes it and the keyboard goes back to its opener.
        function test_keysStayInTheLayer(data) {
            const made = createTemporaryObject(stage, page)
            const layer = openFromKeyboard(made, data.kind)
            const keys = [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Down,
                          Qt.Key_Up, Qt.Key_Left, Qt.Key_Right, Qt.Key_Space, Qt.Key_Return]
            for (const key of keys) {
                keyClick(key)
                verify(inside(focused(), layerItem(layer)), "after key " + key + ": " + focused())
            }
            for (let i = 0; i < 5; ++i) {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                verify(inside(focused(), layerItem(layer)), "after Shift+Tab: " + focused())
            }
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(page.pressed, [])
            verify(layer.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !layer.visible }, TestPatience.ms)
            compare(focused(), made.stack.currentItem.opener)
        }

        // Something under an open layer that is given the focus (a page's own code) does not keep it: the
        // keyboard goes back to the layer, and a press reaches nothing under it.
        function test_focusGivenUnderALayerGoesBackToIt_data() { return test_keysStayInTheLayer_data() }
        function test_focusGivenUnderALayerGoesBackToIt(data) {
            const made = createTemporaryObject(stage, page)
            const layer = openFromKeyboard(made, data.kind)
            const under = findNamed(made.stack.currentItem, "under")
            under.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(function () { return inside(focused(), layerItem(layer)) }, TestPatience.ms, "focus: " + focused())
            compare(page.pressed, [])
        }

        // A page that comes in front (pushed by itself) hides the layer of the page it covers and takes the
        // keyboard; back on the first page the layer shows again with what was typed, the keyboard in it,
        // and once closed it gives the keyboard back to the control that opened it.
        function test_layerStepsAsideForAPageInFront_data() {
            return [
                { tag: "dialog", kind: "dialog", field: "dialogField" },
                { tag: "sheet", kind: "sheet", field: "sheetField" },
            ]
        }
        function test_layerStepsAsideForAPageInFront(data) {
            const made = createTemporaryObject(stage, page)
            const layer = openFromKeyboard(made, data.kind)
            const field = findNamed(layerItem(layer), data.field)
            verify(field)
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            compare(field.text, "hi")
            const first = made.stack.currentItem
            made.stack.push(frontPage)
            tryVerify(function () { return !made.stack.busy && !layer.visible }, TestPatience.ms)
            const front = made.stack.currentItem
            compare(front.objectName, "frontPage")
            verify(inside(focused(), front), "focus: " + focused())
            keyClick(Qt.Key_Tab)
            verify(inside(focused(), front), "focus after Tab: " + focused())
            made.stack.pop()
            tryVerify(function () { return !made.stack.busy && layer.opened }, TestPatience.ms)
            compare(field.text, "hi")
            verify(inside(focused(), layerItem(layer)), "focus: " + focused())
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !layer.visible }, TestPatience.ms)
            compare(focused(), first.opener)
            compare(page.pressed, [])
        }

        // Dialog content lives in the window's overlay, outside the test page, while it shows.
        function findContent(name) { return findNamed(page.Window.window.contentItem, name) }
        // The content of the root dialog a test opened: null once the dialog is gone.
        property Item watched: null

        // Opens the dialog of `kind` from `from` at the window's root; the item of its content to watch.
        function openAtRoot(kind, from, state) {
            if (kind === "custom size")
                QLDialogs.showCustomSizeDialog(from, box).then(function () { state.done = true })
            else if (kind === "month picker")
                QLDialogs.showQlMonthPicker(from, new Date(2024, 0, 1), new Date(2024, 4, 1), new Date(2025, 11, 31))
                    .then(function () { state.done = true })
            else if (kind === "date picker")
                from.dateField.openDatePicker()
            else
                from.timeField.openTimePicker()
            const name = { "custom size": "boxField", "month picker": "monthPickerYear", "date picker": "datePicker",
                           "time picker": "timePicker" }[kind]
            tryVerify(function () { return findContent(name) !== null && findContent(name).visible }, TestPatience.ms)
            watched = findContent(name)
            return watched
        }
        // The dialog has closed for good: the helper's promise resolved, the picker gone.
        function ended(kind, state) {
            return kind === "custom size" || kind === "month picker" ? state.done && watched === null : watched === null
        }

        function test_rootDialogStepsAsideWithItsPage_data() {
            return [
                { tag: "custom-size dialog", kind: "custom size" },
                { tag: "month picker", kind: "month picker" },
                { tag: "date picker", kind: "date picker" },
                { tag: "time picker", kind: "time picker" },
            ]
        }
        // A dialog made at the window's root from a page steps aside while another page is in front of that
        // page (which takes the keyboard) without ending, comes back with what was typed in it, and ends
        // when closed.
        function test_rootDialogStepsAsideWithItsPage(data) {
            const made = createTemporaryObject(stage, page)
            made.stack.push(dialogPage)
            tryVerify(function () { return !made.stack.busy }, TestPatience.ms)
            const from = made.stack.currentItem
            const state = { done: false }
            const content = openAtRoot(data.kind, from, state)
            if (data.kind === "custom size") {
                content.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_H)
                keyClick(Qt.Key_I)
            }
            made.stack.push(frontPage)
            tryVerify(function () { return !made.stack.busy && !content.visible }, TestPatience.ms)
            const front = made.stack.currentItem
            verify(inside(focused(), front), "focus: " + focused())
            keyClick(Qt.Key_Tab)
            verify(inside(focused(), front), "focus after Tab: " + focused())
            verify(!ended(data.kind, state))

            made.stack.pop()
            tryVerify(function () { return !made.stack.busy && content.visible }, TestPatience.ms)
            verify(!inside(focused(), from), "focus: " + focused())
            if (data.kind === "custom size")
                compare(content.text, "hi")
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return ended(data.kind, state) }, TestPatience.ms)
        }

        // The page a dialog belongs to goes, while the dialog is aside or while it shows (a sign-out clears the
        // stack): the dialog ends with it and does not come back.
        function test_rootDialogEndsWithItsPage_data() {
            const rows = []
            for (const row of test_rootDialogStepsAsideWithItsPage_data()) {
                rows.push({ tag: row.tag + ", aside", kind: row.kind, aside: true })
                rows.push({ tag: row.tag + ", shown", kind: row.kind, aside: false })
            }
            return rows
        }
        function test_rootDialogEndsWithItsPage(data) {
            const made = createTemporaryObject(stage, page)
            made.stack.push(dialogPage)
            tryVerify(function () { return !made.stack.busy }, TestPatience.ms)
            const state = { done: false }
            const content = openAtRoot(data.kind, made.stack.currentItem, state)
            if (data.aside) {
                made.stack.push(frontPage)
                tryVerify(function () { return !made.stack.busy && !content.visible }, TestPatience.ms)
                made.stack.pop(made.stack.get(0))
            } else {
                made.stack.clear(StackView.Immediate)
            }
            tryVerify(function () { return !made.stack.busy && ended(data.kind, state) }, TestPatience.ms)
        }

        // A dialog opened from what stands on no page (the window's own safety dialogs and notices, the
        // location prompt) goes with the page in front when it opened: a page that comes in front by itself
        // takes the keyboard, also what it gave its entry while the dialog still covered it; the dialog comes
        // back, as it was, when its page is in front again. When its page goes (the stack is cleared to a
        // new first page, the emergency window's way), it waits for the stack's first page.
        function test_dialogOfNoPageStepsAside_data() {
            return [
                { tag: "page in front", pageGoes: false },
                { tag: "its page goes", pageGoes: true },
            ]
        }
        function test_dialogOfNoPageStepsAside(data) {
            const made = createTemporaryObject(stage, page)
            if (data.pageGoes) {
                made.stack.push(dialogPage)
                tryVerify(function () { return !made.stack.busy }, TestPatience.ms)
            }
            const state = { done: false }
            QLDialogs.showCustomSizeDialog(page, box).then(function () { state.done = true })
            tryVerify(function () { return findContent("boxField") !== null && findContent("boxField").visible },
                      TestPatience.ms)
            const field = findContent("boxField")
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_H)
            keyClick(Qt.Key_I)
            if (data.pageGoes) {
                made.stack.replace(null, frontPage)
                made.stack.push(entryPage)
            } else {
                made.stack.push(entryPage)
            }
            tryVerify(function () { return !made.stack.busy && !field.visible }, TestPatience.ms)
            const front = made.stack.currentItem
            compare(front.objectName, "entryPage")
            tryCompare(front.entry, "activeFocus", true, TestPatience.ms, "focus: " + focused())
            keyClick(Qt.Key_4)
            keyClick(Qt.Key_2)
            compare(front.entry.text, "42")
            compare(field.text, "hi")
            verify(!state.done)

            made.stack.pop()
            tryVerify(function () { return !made.stack.busy && field.visible }, TestPatience.ms)
            compare(field.text, "hi")
            tryVerify(function () { return inside(focused(), field.parent) }, TestPatience.ms, "focus: " + focused())
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return state.done }, TestPatience.ms)
        }

        // A file dialog of Qt Quick Dialogs made on a page steps aside for a page in front (its own popup in
        // the window's overlay goes, and keys reach the page in front) and opens again with its page.
        function test_fileDialogStepsAside() {
            const made = createTemporaryObject(stage, page)
            made.stack.push(pickerPage)
            tryVerify(function () { return !made.stack.busy }, TestPatience.ms)
            const picker = made.stack.currentItem.picker
            picker.open()
            tryVerify(function () { return picker.visible }, TestPatience.ms)
            tryVerify(function () { return !inside(focused(), made.stack) }, TestPatience.ms, "focus: " + focused())
            made.stack.push(frontPage)
            tryVerify(function () { return !made.stack.busy && !picker.visible }, TestPatience.ms)
            const front = made.stack.currentItem
            tryVerify(function () { return inside(focused(), front) }, TestPatience.ms, "focus: " + focused())
            keyClick(Qt.Key_Tab)
            verify(inside(focused(), front), "focus after Tab: " + focused())
            made.stack.pop()
            tryVerify(function () { return !made.stack.busy && picker.visible }, TestPatience.ms)
            tryVerify(function () { return !inside(focused(), made.stack) }, TestPatience.ms, "focus: " + focused())
            picker.close()
            verify(!picker.visible)
        }

        // A dialog with no opener to go back to (one that opened by itself while nothing had the keyboard)
        // leaves the keyboard, once closed, on the first control of the page in front.
        function test_dialogWithoutOpenerLeavesTheFirstControl() {
            const made = createTemporaryObject(stage, page)
            page.focus = false
            verify(!inside(focused(), made.stack), "focus: " + focused())
            const state = { done: false }
            QLDialogs.showCustomSizeDialog(page, box).then(function () { state.done = true })
            tryVerify(function () { return findContent("boxField") !== null && findContent("boxField").visible },
                      TestPatience.ms)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return state.done }, TestPatience.ms)
            tryCompare(page.Window, "activeFocusItem", findNamed(made.stack.currentItem, "before"), TestPatience.ms)
        }
    }
}
