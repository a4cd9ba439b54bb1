import QtQuick
import QtQuick.Controls
import QtTest
import Quillorane.UiToolkit

// The keyboard acts only where the member sees it: a list or a scrolling form longer than its view
// scrolls with the focus (Tab, Shift+Tab, the arrows), Space and Return act only on a row in sight, a
// pointer's press scrolls nothing, and a popup gives the keyboard back to what opened it.
Item {
    id: page
    width: 400
    height: 600

    property var pressed: []

    Component {
        id: listPage
        Column {
            property alias view: view
            QLTapArea { objectName: "before"; width: 100; height: 30 }
            ListView {
                id: view
                objectName: "view"
                width: 300
                height: 200
                clip: true
                model: 20
                header: QLTapArea {
                    objectName: "header"
                    width: 300
                    height: 40
                    onClicked: page.pressed.push("header")
                }
                delegate: Row {
                    required property int index
                    objectName: "line" + index
                    QLTapArea {
                        objectName: "row" + index
                        width: 240
                        height: 50
                        onClicked: page.pressed.push(objectName)
                    }
                    QLButton {
                        objectName: "menu" + index
                        text: "\u22ee"
                        width: 50
                        height: 50
                        onClicked: page.pressed.push(objectName)
                    }
                }
            }
            QLTapArea { objectName: "after"; width: 100; height: 30 }
        }
    }

    // A row as a list holds it while it builds it (or after letting it go): in its content, where it was
    // made, not yet placed.
    Component {
        id: unplacedRow
        QLTapArea { objectName: "unplaced"; width: 240; height: 50 }
    }

    Component {
        id: formPage
        Flickable {
            id: form
            readonly property Item view: form
            objectName: "view"
            width: 300
            height: 200
            clip: true
            contentHeight: fields.height
            Column {
                id: fields
                spacing: 20
                Repeater {
                    model: 10
                    QLTapArea {
                        required property int index
                        objectName: "row" + index
                        width: 300
                        height: 60
                        onClicked: page.pressed.push(objectName)
                    }
                }
            }
        }
    }

    Component {
        id: popupPage
        Item {
            property alias opener: opener
            property alias popup: popup
            width: 300
            height: 300
            QLTapArea { objectName: "first"; width: 100; height: 30 }
            QLTapArea {
                id: opener
                objectName: "opener"
                y: 40
                width: 100
                height: 30
                onClicked: popup.open()
            }
            QLDialogPopup {
                id: popup
                contentItem: Column {
                    QLButton { objectName: "popupClose"; text: "Close"; onClicked: popup.close() }
                }
            }
        }
    }

    TestCase {
        name: "FocusInView"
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
        function focused() { return page.Window.activeFocusItem }
        // Whole inside the view.
        function shown(item, view) {
            const at = item.mapToItem(view, 0, 0, item.width, item.height)
            return at.y >= -0.5 && at.y + at.height <= view.height + 0.5
        }
        function place(item, view) {
            const at = item.mapToItem(view, 0, 0, item.width, item.height)
            return item.objectName + " at " + at.y + ".." + (at.y + at.height) + " of " + view.height
        }

        function init() {
            page.pressed = []
            page.forceActiveFocus()
        }

        // Tab walks the rows past the view's end and Shift+Tab back; the arrows move row by row (past
        // a row's other control). Whatever has the focus shows whole; the walk leaves no row out.
        function test_walkKeepsTheFocusShown_data() {
            return [
                { tag: "list, Tab", component: listPage, onward: Qt.Key_Tab, back: Qt.Key_Tab, modifiers: Qt.ShiftModifier, perRow: 2 },
                { tag: "list, arrows", component: listPage, onward: Qt.Key_Down, back: Qt.Key_Up, modifiers: Qt.NoModifier, perRow: 1 },
                { tag: "form, Tab", component: formPage, onward: Qt.Key_Tab, back: Qt.Key_Tab, modifiers: Qt.ShiftModifier, perRow: 1 },
            ]
        }
        function test_walkKeepsTheFocusShown(data) {
            const made = createTemporaryObject(data.component, page)
            const view = made.view
            // The list's first frame: a member reaches no list before it shows (60 s: the kit's patience).
            waitForRendering(view, 60000)
            const last = data.component === listPage ? 19 : 9
            findNamed(made, "row0").forceActiveFocus(Qt.TabFocusReason)
            let reached = ["row0"]
            for (let i = 0; i < last * data.perRow; ++i) {
                keyClick(data.onward)
                verify(shown(focused(), view), place(focused(), view))
                if (focused().objectName.startsWith("row"))
                    reached.push(focused().objectName)
            }
            compare(focused().objectName, "row" + last)
            compare(reached.length, last + 1)
            verify(view.contentY > 0)
            for (let i = 0; i < last * data.perRow; ++i) {
                keyClick(data.back, data.modifiers)
                verify(shown(focused(), view), place(focused(), view))
            }
            compare(focused().objectName, "row0")
        }

        // A row the list has not placed takes no Tab: neither beside the row it overlaps nor where the focus
        // chain enters the list (in the order the list made its rows, the unplaced one last).
        function test_tabSkipsAnUnplacedRow() {
            const made = createTemporaryObject(listPage, page)
            const view = made.view
            waitForRendering(view, 60000)
            createTemporaryObject(unplacedRow, view.contentItem)
            findNamed(made, "row0").forceActiveFocus(Qt.TabFocusReason)
            const walked = []
            for (let i = 0; i < 3; ++i) {
                keyClick(Qt.Key_Tab)
                walked.push(focused().objectName)
            }
            for (let i = 0; i < 3; ++i) {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                walked.push(focused().objectName)
            }
            compare(walked, ["menu0", "row1", "menu1", "row1", "menu0", "row0"])
            findNamed(made, "after").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(focused().objectName.startsWith("menu"), focused().objectName)
            verify(shown(focused(), view), place(focused(), view))
        }

        // The arrows reach the list's header and stop at its ends.
        function test_arrowsReachTheHeaderAndStopAtTheEnds() {
            const made = createTemporaryObject(listPage, page)
            findNamed(made, "row0").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up)
            compare(focused().objectName, "header")
            keyClick(Qt.Key_Up)
            compare(focused().objectName, "header")
            for (let i = 0; i < 25; ++i)
                keyClick(Qt.Key_Down)
            compare(focused().objectName, "row19")
            verify(shown(focused(), made.view), place(focused(), made.view))
        }

        // A row scrolled out of sight (the wheel) takes no press: the first brings it back, the next acts.
        function test_pressActsOnlyOnARowInSight_data() {
            return [
                { tag: "Space", key: Qt.Key_Space },
                { tag: "Return", key: Qt.Key_Return },
            ]
        }
        function test_pressActsOnlyOnARowInSight(data) {
            const made = createTemporaryObject(listPage, page)
            const view = made.view
            const row = findNamed(made, "row2")
            row.forceActiveFocus(Qt.TabFocusReason)
            view.contentY = row.mapToItem(view.contentItem, 0, 0).y + row.height + 20
            verify(!shown(row, view))
            verify(row.activeFocus)
            keyClick(data.key)
            compare(page.pressed, [])
            verify(shown(row, view), place(row, view))
            keyClick(data.key)
            compare(page.pressed, ["row2"])
        }

        // A press of the pointer on a row half out of sight moves nothing under it.
        function test_pointerScrollsNothing() {
            const made = createTemporaryObject(listPage, page)
            const view = made.view
            const menu = findNamed(made, "menu0")
            view.contentY += menu.mapToItem(view, 0, 0).y + 20
            const before = view.contentY
            verify(!shown(menu, view))
            mouseClick(menu, menu.width / 2, menu.height - 5)
            compare(view.contentY, before)
            compare(page.pressed, ["menu0"])
        }

        // Escape, or a button of its own, closes the popup; the keyboard goes back to its opener, ring shown.
        function test_popupGivesTheKeyboardBack_data() {
            return [
                { tag: "Escape", keys: [Qt.Key_Escape] },
                { tag: "its button", keys: [Qt.Key_Tab, Qt.Key_Space] },
            ]
        }
        function test_popupGivesTheKeyboardBack(data) {
            const made = createTemporaryObject(popupPage, page)
            made.opener.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            // 60 s: the test kit's patience (a wait that holds returns at once).
            tryVerify(function () { return made.popup.opened }, 60000)
            for (const key of data.keys)
                keyClick(key)
            tryVerify(function () { return !made.popup.visible }, 60000)
            compare(focused(), made.opener)
            verify(findNamed(made.opener, "focusRing").visible)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(focused().objectName, "first")
        }
    }
}
