import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

// What an action that failed tells the member: the sentence, the text to copy (selectable), OK.
Item {
    id: page
    width: 800
    height: 600

    QLActionNoticeHost {
        anchors.fill: parent
    }

    TestCase {
        name: "ActionNotice"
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

        function test_aNoticeShowsItsSentenceAndTheTextToCopy_data() {
            return [
                { tag: "an address", copy: "https://travel.example.org/advisories?country=US" },
                { tag: "nothing to copy", copy: "" },
            ]
        }
        function test_aNoticeShowsItsSentenceAndTheTextToCopy(data) {
            ActionNotice.tell("No browser or other application opened the link.", data.copy)
            let message = null
            tryVerify(function () {
                message = findContent("actionNoticeMessage")
                return message !== null && message.visible && message.width > 0
            }, TestPatience.ms)
            compare(message.text, "No browser or other application opened the link.")
            const notice = findContent("actionNotice")
            const copy = findNamed(notice, "actionNoticeCopyText")
            compare(copy.visible, data.copy.length > 0)
            compare(copy.text, data.copy)
            if (data.copy.length > 0) {
                // Selectable by the pointer, never editable.
                verify(copy.readOnly)
                mouseDrag(copy, 1, copy.height / 2, copy.width - 2, 0)
                tryVerify(function () { return copy.selectedText.length > 10 }, TestPatience.ms)
                verify(data.copy.indexOf(copy.selectedText) === 0)
                keyClick(Qt.Key_A)
                compare(copy.text, data.copy)
            }
            mouseClick(findNamed(notice, "primaryButton"))
            tryVerify(function () { return findContent("actionNoticeMessage") === null }, TestPatience.ms)
        }
    }
}
