import QtQuick
import QtTest
import Quillorane.UiToolkit

Item {
    id: page
    width: 400
    height: 400

    Component {
        id: asyncButton
        QLAsyncButton {}
    }

    Component {
        id: toolbox
        QLToolboxButton {}
    }

    SignalSpy {
        id: failedSpy
        signalName: "failed"
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        function test_busyButtonIgnoresASecondClickAndRecoversAfterAFailure() {
            let calls = 0
            let reject = null
            const button = createTemporaryObject(asyncButton, page, {
                kind: "elevated", text: "Send",
                pressAction: function () { calls++; return new Promise(function (res, rej) { reject = rej }) }
            })
            failedSpy.target = button
            failedSpy.clear()
            verify(button.enabled)
            mouseClick(button)
            compare(calls, 1)
            verify(button.busy)
            verify(!button.enabled)
            mouseClick(button)
            compare(calls, 1)
            reject(new Error("offline"))
            tryCompare(button, "busy", false)
            verify(button.enabled)
            compare(failedSpy.count, 1)
            mouseClick(button)
            compare(calls, 2)
        }

        function test_withoutAnActionTheButtonIsDisabled() {
            const button = createTemporaryObject(asyncButton, page, { kind: "text", text: "Nothing" })
            verify(!button.enabled)
            verify(!button.busy)
        }

        function test_anUnsupportedKindFails() {
            ignoreWarning(/Button type not supported/)
            const button = createTemporaryObject(asyncButton, page, {
                kind: "filled", text: "x", pressAction: function () {}
            })
            verify(!button.supported)
            verify(!button.enabled)
        }

        function test_toolboxTileGeometryAndBusyTap() {
            let calls = 0
            let finish = null
            const tile = createTemporaryObject(toolbox, page, {
                size: 100, label: "SOS",
                pressAction: function () { calls++; return new Promise(function (res) { finish = res }) }
            })
            compare(tile.boxSize, 76)
            compare(tile.cornerRadius, 20)
            mouseClick(tile)
            mouseClick(tile)
            compare(calls, 1)
            finish()
            tryCompare(tile, "busy", false)
        }
    }
}
