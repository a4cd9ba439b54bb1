import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization

// A settings row with a title, an optional subtitle and a switch; a tap anywhere on the row works the switch. With
// `enforced` the organisation has locked the setting: the row says so and does not react. Otherwise a
// change logs an analytics event named after the title, then calls changeAction(newValue).
Item {
    id: root

    property string title: ""
    // A second line under the title (not shown while the setting is enforced).
    property string subtitle: ""
    property bool value: false
    property bool enforced: false
    property var changeAction: null

    implicitWidth: 360
    implicitHeight: Math.max(56, texts.implicitHeight + 16)

    function report(next) {
        QLAnalyticsEvents.logEvent(root.title)
        if (root.changeAction)
            root.changeAction(next)
    }

    TapHandler {
        enabled: !root.enforced
        onTapped: root.report(!root.value)
    }

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: root.title
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        Text {
            objectName: "subtitleText"
            textFormat: Text.PlainText
            width: parent.width
            visible: !root.enforced && root.subtitle.length > 0
            text: root.subtitle
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        Text {
            objectName: "enforcedText"
            textFormat: Text.PlainText
            width: parent.width
            visible: root.enforced
            text: Localization.l10n.settingEnforcedByOrganization
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }

    T.Switch {
        id: toggle
        objectName: "switch"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 52
        implicitHeight: 32
        enabled: !root.enforced
        checked: root.value
        onToggled: {
            const next = checked
            checked = Qt.binding(function () { return root.value })
            root.report(next)
        }
        Keys.onReturnPressed: function (event) { if (!event.isAutoRepeat) toggle.toggle(), toggle.toggled() }
        Keys.onEnterPressed: function (event) { if (!event.isAutoRepeat) toggle.toggle(), toggle.toggled() }

        QLFocusRing {
            outset: 3
            radius: height / 2 + 3
        }

        // Colours by the switch theme's state rules; where the theme leaves a state to the default,
        // the standard switch's own colours (no outline when selected, a faint one when disabled).
        readonly property int states: (checked ? QLState.Selected : 0) | (enabled ? 0 : QLState.Disabled)
        readonly property color faintOutline: {
            const c = QLTheme.theme.colors.onSurface
            return Qt.rgba(c.r, c.g, c.b, 0.12)
        }
        function themed(property, fallback) {
            const c = QLTheme.theme.color("switch", property, states)
            return c.valid ? c : fallback
        }

        indicator: Rectangle {
            objectName: "switchTrack"
            anchors.fill: parent
            radius: height / 2
            color: toggle.themed("track", QLTheme.theme.colors.surfaceVariant)
            border.width: 2
            border.color: toggle.themed("trackOutline",
                                        toggle.checked ? "transparent" : toggle.faintOutline)
            Rectangle {
                objectName: "switchThumb"
                // On at the end, off at the start: the right and the left, the other way round when
                // the layout is mirrored.
                x: {
                    const end = parent.width - width
                    if (toggle.mirrored)
                        return toggle.checked ? 4 : end - 8
                    return toggle.checked ? end - 4 : 8
                }
                anchors.verticalCenter: parent.verticalCenter
                width: toggle.checked || toggle.pressed ? 24 : 16
                height: width
                radius: width / 2
                color: toggle.themed("thumb", QLTheme.theme.colors.outline)
            }
        }
    }
}
