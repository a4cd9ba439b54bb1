import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit

// A text, elevated or outlined button drawn from the theme's button themes. While `busy` a spinner
// takes the place of the label.
T.Button {
    id: root

    property string kind: "elevated"
    property bool error: false
    property bool busy: false
    property color foregroundOverride: "transparent"

    // The app's theme unless a page that always shows one theme sets it (QLTheme.darkTheme).
    property QLThemeData theme: QLTheme.theme
    readonly property string themeName: kind === "text" ? "textButton"
                                        : kind === "outlined" ? "outlinedButton" : "elevatedButton"
    readonly property int states: (enabled ? 0 : QLState.Disabled) | (error ? QLState.Error : 0)
                                  | (hovered ? QLState.Hovered : 0) | (visualFocus ? QLState.Focused : 0)
                                  | (down ? QLState.Pressed : 0)
    readonly property real buttonHeight: theme.value(themeName, "minHeight") || 40

    function pick(c, fallback) { return c.valid ? c : fallback }

    readonly property color foregroundColor: {
        if (foregroundOverride.a > 0 && enabled)
            return foregroundOverride
        const c = theme.color(themeName, "foreground", states)
        if (kind === "elevated")
            return pick(c, theme.colors.onPrimary)
        return pick(c, enabled ? theme.colors.primary : theme.colors.disabled)
    }

    implicitWidth: Math.max(theme.value(themeName, "minWidth") || 40, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(buttonHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: kind === "text" ? 12 : 24
    rightPadding: leftPadding
    topPadding: 8
    bottomPadding: 8
    font: theme.font("labelLarge")
    hoverEnabled: true

    // Return and Enter press it as Space does.
    Keys.onReturnPressed: function (event) { if (!event.isAutoRepeat) root.clicked() }
    Keys.onEnterPressed: function (event) { if (!event.isAutoRepeat) root.clicked() }

    QLFocusRing {
        outset: 2
        radius: root.theme.value(root.themeName, "radius") || 20
    }

    contentItem: Item {
        implicitWidth: busy ? spinner.width : label.implicitWidth
        implicitHeight: busy ? spinner.height : label.implicitHeight
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.fill: parent
            visible: !root.busy
            text: root.text
            font: root.font
            color: root.foregroundColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        QlCircleProgressIndicator {
            id: spinner
            anchors.centerIn: parent
            visible: root.busy
            width: root.buttonHeight - 12
            height: root.buttonHeight - 12
            color: root.foregroundColor
        }
    }

    background: Rectangle {
        implicitHeight: root.buttonHeight
        radius: root.theme.value(root.themeName, "radius") || 20
        color: {
            if (root.kind !== "elevated")
                return "transparent"
            return root.pick(root.theme.color("elevatedButton", "background", root.states), root.theme.colors.primary)
        }
        border.width: root.kind === "outlined" ? root.theme.lineWidth("outlinedButton", "border", root.states) : 0
        border.color: root.kind === "outlined"
                      ? root.pick(root.theme.color("outlinedButton", "border", root.states), root.theme.colors.outline)
                      : "transparent"
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: {
                const c = root.theme.color(root.themeName, "overlay", root.states)
                if (c.valid)
                    return c
                const base = root.foregroundColor
                const a = root.down ? 0.1 : root.hovered ? 0.08 : 0
                return Qt.rgba(base.r, base.g, base.b, a)
            }
        }
    }
}
