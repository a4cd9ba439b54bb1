import QtQuick
import QtTest
import Quillorane.TestSupport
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

    Component {
        id: redToolbox
        QLToolboxButton {
            size: 100
            colors: ["#00FF00"]
            Rectangle { anchors.fill: parent; color: "#FF0000" }
        }
    }

    Component {
        id: captioned
        QLFloatingActionButton {
            caption: "Cancel"
            icon: Component { Rectangle { width: 24; height: 24; color: "#00FF00" } }
        }
    }

    Component {
        id: imageTile
        Base64ToolboxButton { size: 100 }
    }

    SignalSpy {
        id: failedSpy
        signalName: "failed"
    }

    TestCase {
        name: "Buttons"
        when: windowShown

        // The caption under a floating button is part of it: a click on the words, on the disc, or
        // Space / Enter / Return with the keyboard focus runs the action; disabled, nothing does.
        function test_captionIsPartOfTheFloatingButton() {
            let presses = 0
            const button = createTemporaryObject(captioned, page, { pressAction: function () { presses++ } })
            const caption = findChild(button, "floatingActionCaption")
            verify(caption.visible)
            verify(button.height >= caption.y + caption.height)
            mouseClick(caption)
            compare(presses, 1)
            mouseClick(findChild(button, "floatingActionDisc"))
            compare(presses, 2)
            verify(button.activeFocusOnTab)
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(presses, 3)
            keyClick(Qt.Key_Return)
            compare(presses, 4)
            keyClick(Qt.Key_Enter)
            compare(presses, 5)
            button.enabled = false
            mouseClick(caption)
            keyClick(Qt.Key_Space)
            compare(presses, 5)
        }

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
            tryCompare(button, "busy", false, TestPatience.ms)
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

        function test_toolboxIconIsClippedToTheRoundedBoxOnARaisedSurface() {
            const tile = createTemporaryObject(redToolbox, page)
            waitForRendering(tile)
            const image = grabImage(tile)
            // The icon box spans 12…88 with corner radius 20.
            compare(image.pixel(50, 50), Qt.color("#ff0000"))
            compare(image.pixel(50, 13), Qt.color("#ff0000"))
            verify(image.pixel(14, 14) !== Qt.color("#ff0000"))
            verify(image.pixel(86, 86) !== Qt.color("#ff0000"))
            // The raised surface casts a shadow under the box's bottom edge, not far beside it.
            const below = image.pixel(50, 89)
            const beside = image.pixel(2, 89)
            verify(below.r < beside.r - 0.03, below + " " + beside)
        }

        // WCAG's contrast ratio of two colours.
        function contrast(a, b) {
            const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            const luminance = c => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
            const la = luminance(a), lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }

        // An organisation's tile without a picture shows the image icon on the white tile: it stands out in
        // both themes (in the dark theme it took the dark theme's light grey and all but vanished).
        function test_imageTileStandInShowsInBothThemes_data() {
            return [{ tag: "light", mode: "light" }, { tag: "dark", mode: "dark" }]
        }
        function test_imageTileStandInShowsInBothThemes(data) {
            QLTheme.setThemeMode(data.mode)
            try {
                compare(QLTheme.dark, data.mode === "dark")
                const tile = createTemporaryObject(imageTile, page, { image: "" })
                const icon = findChild(tile, "defaultTileIcon")
                verify(icon.visible)
                const ratio = contrast(icon.color, tile.backgroundColor)
                verify(ratio >= 3, "icon " + icon.color + " on " + tile.backgroundColor + ": " + ratio.toFixed(2))
            } finally {
                QLTheme.setThemeMode("light")
            }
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
            tryCompare(tile, "busy", false, TestPatience.ms)
        }
    }
}
