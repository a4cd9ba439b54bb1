import QtQuick
import QtTest
import Quillorane.TestSupport
import Quillorane.UiToolkit

Item {
    id: page
    width: 300
    height: 200

    Component {
        id: listComponent
        LoadMore {
            width: 300
            height: 200
            delegate: Rectangle {
                width: 300
                height: 40
            }
        }
    }

    TestCase {
        name: "LoadMore"
        when: windowShown

        // Scrolls to the very end and lets the list react (it starts a load on the next turn).
        function scrollToEnd(list) {
            list.contentY = list.originY + list.contentHeight - list.height
            wait(0)
        }

        function numbers(n) {
            const result = []
            for (let i = 0; i < n; ++i)
                result.push(i)
            return result
        }

        function test_oneLoadPerScrollToTheEnd() {
            let calls = 0
            let finish = null
            const list = createTemporaryObject(listComponent, page, {
                items: numbers(30),
                loadMoreAction: function () { calls++; return new Promise(function (res) { finish = res }) }
            })
            scrollToEnd(list)
            compare(calls, 1)
            verify(list.loading)
            list.contentY = list.contentY - 50
            scrollToEnd(list)
            compare(calls, 1)
            finish()
            tryCompare(list, "loading", false, TestPatience.ms)
            list.contentY = 0
            scrollToEnd(list)
            compare(calls, 2)
        }

        function test_aFailedLoadEndsTheLoadingState() {
            let calls = 0
            let fail = null
            const list = createTemporaryObject(listComponent, page, {
                items: numbers(30),
                loadMoreAction: function () { calls++; return new Promise(function (res, rej) { fail = rej }) }
            })
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'loadFailed' }", page)
            spy.target = list
            scrollToEnd(list)
            fail(new Error("offline"))
            tryCompare(list, "loading", false, TestPatience.ms)
            compare(spy.count, 1)
            list.contentY = 0
            scrollToEnd(list)
            compare(calls, 2)
        }

        function test_loadingRowNeedsTenItems_data() {
            return [ { tag: "9 items", n: 9, shown: false }, { tag: "10 items", n: 10, shown: true } ]
        }
        function test_loadingRowNeedsTenItems(data) {
            const list = createTemporaryObject(listComponent, page, {
                items: numbers(data.n), loading: true
            })
            compare(list.footerItem.height > 0, data.shown)
        }

        function test_anEmptyListHasNoRows() {
            let calls = 0
            const list = createTemporaryObject(listComponent, page, {
                items: [], loading: true, loadMoreAction: function () { calls++ }
            })
            compare(list.count, 0)
            compare(list.footerItem.height, 0)
            list.contentY = 10
            wait(0)
            compare(calls, 0)
        }
    }
}
