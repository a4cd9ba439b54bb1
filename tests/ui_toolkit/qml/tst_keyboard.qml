import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.Localization
import Quillorane.UiToolkit

// The toolkit's controls and dialogs with the keyboard alone, and the window's right-to-left mirroring.
Item {
    id: page
    width: 800
    height: 600

    property var pressed: []

    Component {
        id: controls
        Column {
            property alias tapArea: tapArea
            spacing: 8
            QLButton { objectName: "button"; text: "Button"; onClicked: page.pressed.push("button") }
            QLTapArea {
                id: tapArea
                objectName: "tapArea"
                width: 100
                height: 40
                onClicked: page.pressed.push("tapArea")
            }
            Item { objectName: "notReached"; width: 10; height: 10 }
            QLTapArea { objectName: "disabledTapArea"; enabled: false; width: 100; height: 40 }
            QLToolboxButton { objectName: "tile"; label: "Tile"; pressAction: function () { page.pressed.push("tile") } }
            QLRadio { objectName: "radio"; value: 1; groupValue: 0; changeAction: function () { page.pressed.push("radio") } }
        }
    }

    Component {
        id: twoButtons
        QLCommonDialogContent {
            objectName: "twoButtonDialog"
            message: "Clear the code?"
            secondaryLabel: "Cancel"
            primaryLabel: "Clear"
            secondaryAction: function () { page.pressed.push("cancel"); closeRequested() }
            primaryAction: function () { page.pressed.push("clear"); closeRequested() }
        }
    }

    Component {
        id: okOnly
        QLCommonDialogContent {
            objectName: "okDialog"
            message: "Call 112."
        }
    }

    Component {
        id: responsive
        QlResponsiveDialog {
            title: "Choose"
            cancelLabel: "Cancel"
            availableWidth: 700
            availableHeight: 500
            contentComponent: Component { Item { property var dialog } }
        }
    }

    Component {
        id: pinnedPopup
        QLDialogPopup {
            dismissible: false
            escapeCancels: false
            contentItem: QLCommonDialogContent { objectName: "pinnedDialog"; message: "Read this first." }
        }
    }

    TestCase {
        name: "Keyboard"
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
        function findContent(name) {
            return findNamed(page.Window.window.contentItem, name)
        }
        function focusedName() {
            const item = page.Window.activeFocusItem
            return item ? item.objectName : ""
        }
        function ringOf(item) {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].objectName === "focusRing")
                    return item.children[i]
            }
            return null
        }

        function init() {
            page.pressed = []
            page.forceActiveFocus()
        }

        // Tab goes from control to control in reading order, past what is not a control or is disabled,
        // and each shows the ring while it has the keyboard's focus.
        function test_tabReachesEveryControlInOrderWithARing() {
            createTemporaryObject(controls, page)
            const reached = []
            for (let i = 0; i < 4; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                reached.push(item.objectName)
                const ring = ringOf(item)
                verify(ring !== null, item.objectName + " has a ring")
                verify(ring.visible, item.objectName + " shows its ring")
            }
            compare(reached, ["button", "tapArea", "tile", "radio"])
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focusedName(), "tile")
        }

        function test_spaceReturnAndEnterPress_data() {
            return [
                { tag: "button, Space", name: "button", key: Qt.Key_Space },
                { tag: "button, Return", name: "button", key: Qt.Key_Return },
                { tag: "button, Enter", name: "button", key: Qt.Key_Enter },
                { tag: "tap area, Space", name: "tapArea", key: Qt.Key_Space },
                { tag: "tap area, Return", name: "tapArea", key: Qt.Key_Return },
                { tag: "tap area, Enter", name: "tapArea", key: Qt.Key_Enter },
                { tag: "tile, Return", name: "tile", key: Qt.Key_Return },
                { tag: "tile, Space", name: "tile", key: Qt.Key_Space },
                { tag: "radio, Return", name: "radio", key: Qt.Key_Return },
            ]
        }
        function test_spaceReturnAndEnterPress(data) {
            const made = createTemporaryObject(controls, page)
            findNamed(made, data.name).forceActiveFocus(Qt.TabFocusReason)
            keyClick(data.key)
            tryCompare(page, "pressed", [data.name], TestPatience.ms)
        }

        // A pointer's click runs the area without giving it the focus, so no ring shows.
        function test_clickShowsNoRing() {
            const made = createTemporaryObject(controls, page)
            mouseClick(made.tapArea)
            compare(page.pressed, ["tapArea"])
            verify(!ringOf(made.tapArea).visible)
        }

        // Return presses the default (last) button, Escape cancels, Return on a focused button
        // presses that one; dialogs a click outside must not close answer Escape as well.
        function test_dialogKeys_data() {
            return [
                { tag: "Return presses the default", keys: [Qt.Key_Return], pressed: ["clear"] },
                { tag: "Enter presses the default", keys: [Qt.Key_Enter], pressed: ["clear"] },
                { tag: "Escape cancels", keys: [Qt.Key_Escape], pressed: ["cancel"] },
                { tag: "Tab then Return presses the focused cancel", keys: [Qt.Key_Tab, Qt.Key_Return], pressed: ["cancel"] },
                { tag: "Tab twice then Space presses the focused default", keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Space], pressed: ["clear"] },
            ]
        }
        function test_dialogKeys(data) {
            for (const dismissible of [true, false]) {
                page.pressed = []
                let closed = false
                QLDialogs.showCustomSizeDialog(page, twoButtons, { barrierDismissible: dismissible })
                    .then(function () { closed = true })
                const dialog = findContent("twoButtonDialog")
                tryVerify(function () { return dialog !== null && dialog.visible }, TestPatience.ms)
                tryVerify(function () { return dialog.activeFocus }, TestPatience.ms, "the dialog takes the keyboard")
                for (const key of data.keys)
                    keyClick(key)
                tryVerify(function () { return closed }, TestPatience.ms, "closed (dismissible: " + dismissible + ")")
                compare(page.pressed, data.pressed)
            }
        }

        // Escape closes a dialog that has only its OK button, and a responsive dialog (as its cancel does).
        function test_escapeClosesEveryKindOfDialog_data() {
            return [
                { tag: "OK only", component: okOnly },
                { tag: "responsive dialog", component: responsive },
            ]
        }
        function test_escapeClosesEveryKindOfDialog(data) {
            let closed = false
            QLDialogs.showCustomSizeDialog(page, data.component, { barrierDismissible: false })
                .then(function () { closed = true })
            wait(50)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return closed }, TestPatience.ms)
        }

        // Only the top dialog answers; a popup that must be answered otherwise keeps Escape out.
        function test_escapeReachesOnlyTheTopDialog() {
            const pinned = createTemporaryObject(pinnedPopup, page)
            pinned.open()
            tryVerify(function () { return pinned.opened }, TestPatience.ms)
            let closed = false
            QLDialogs.showCustomSizeDialog(page, okOnly, { barrierDismissible: false }).then(function () { closed = true })
            wait(50)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return closed }, TestPatience.ms)
            keyClick(Qt.Key_Escape)
            wait(50)
            verify(pinned.opened, "the pinned popup ignores Escape")
            pinned.close()
        }

        // Arabic mirrors the whole window, popups included, from its root item; English puts it back.
        function test_windowMirrorsInArabic() {
            const root = page.Window.window.contentItem
            const mirroring = Qt.createQmlObject("import Quillorane.UiToolkit; QLWindowMirroring {}", page)
            mirroring.rootItem = root
            verify(!page.LayoutMirroring.enabled)
            Localization.switchLocale("ar")
            verify(page.LayoutMirroring.enabled)
            QLDialogs.showCustomSizeDialog(page, okOnly)
            const dialog = findContent("okDialog")
            tryVerify(function () { return dialog !== null && dialog.visible }, TestPatience.ms)
            verify(dialog.LayoutMirroring.enabled, "the dialog is mirrored")
            const ok = findNamed(dialog, "primaryButton")
            const okLeft = ok.mapToItem(dialog, 0, 0).x
            verify(okLeft < dialog.width / 2, "the default button stands at the left, at " + okLeft)
            keyClick(Qt.Key_Escape)
            Localization.switchLocale("en")
            verify(!page.LayoutMirroring.enabled)
            mirroring.destroy()
            Localization.switchLocale("")
        }
    }
}
