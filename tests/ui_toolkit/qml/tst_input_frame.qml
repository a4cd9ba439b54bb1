import QtQuick
import QtTest
import Quillorane.UiToolkit

Item {
    id: page
    width: 400
    height: 200

    // Grey, so the white fill stands out.
    Rectangle { anchors.fill: parent; color: "#808080" }

    Component {
        id: frame
        QLTextInputFrame { x: 20; y: 20; width: 220; label: "Start date"; hint: "DD-MM-YYYY" }
    }

    Component {
        id: other
        Rectangle { width: 10; height: 10; activeFocusOnTab: true; focus: true }
    }

    TestCase {
        name: "InputFrame"
        when: windowShown

        function test_theInputDecorationThemeDrawsTheField_data() {
            return [
                { tag: "enabled", focus: false, error: false, enabled: true,
                  border: "#1d64e8", fill: "#ffffff", label: "#2d3648" },
                { tag: "focused: same border, primary label", focus: true, error: false, enabled: true,
                  border: "#1d64e8", fill: "#ffffff", label: "#1d64e8" },
                { tag: "error", focus: false, error: true, enabled: true,
                  border: "#b3261e", fill: "#ffffff", label: "#b3261e" },
                { tag: "focused error", focus: true, error: true, enabled: true,
                  border: "#b3261e", fill: "#ffffff", label: "#b3261e" },
                { tag: "disabled", focus: false, error: false, enabled: false,
                  border: "#7a1d64e8", fill: "#dfe9fc", label: "#610a0d14" },
            ]
        }

        function test_theInputDecorationThemeDrawsTheField(data) {
            const field = createTemporaryObject(frame, page, { showError: data.error, enabled: data.enabled })
            if (data.focus) {
                field.field.forceActiveFocus()
                verify(field.field.activeFocus)
            }
            const border = findChild(field, "inputBorder")
            const label = findChild(field, "label")
            compare(border.color, Qt.color(data.border))
            compare(border.fillColor, Qt.color(data.fill))
            compare(border.borderWidth, 1)
            compare(border.radius, 30)
            compare(label.color, Qt.color(data.label))
        }

        function test_theFieldIsAFilledPill() {
            const field = createTemporaryObject(frame, page)
            waitForRendering(field)
            const image = grabImage(page)
            // The box spans (20, 20) to (240, 72). Radius 30 is drawn as half its height: the corner
            // stays grey, the middle is filled white; at mid-height the 1-wide line is centred on
            // the left edge, half outside (over grey) and half inside (over white).
            compare(image.pixel(23, 23), Qt.color("#808080"))
            compare(image.pixel(130, 46), Qt.color("#ffffff"))
            for (const x of [19, 20]) {
                const edge = image.pixel(x, 46)
                verify(edge.b > edge.r + 0.2, x + ": " + edge)
            }
            compare(image.pixel(18, 46), Qt.color("#808080"))
            compare(image.pixel(21, 46), Qt.color("#ffffff"))
        }

        function test_theLabelFloatsWhileTheHintShows() {
            const field = createTemporaryObject(frame, page)
            const label = findChild(field, "label")
            const hint = findChild(field, "hint")
            verify(!hint.visible)
            const resting = label.y
            field.field.forceActiveFocus()
            verify(label.y < resting)
            verify(hint.visible)
            field.field.text = "12"
            verify(!hint.visible)
        }
    }
}
