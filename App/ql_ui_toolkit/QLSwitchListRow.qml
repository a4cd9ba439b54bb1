import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization

// A settings row with a title and a switch; a tap anywhere on the row works the switch. With
// `enforced` the organisation has locked the setting: the row says so and does not react. Otherwise a
// change logs an analytics event named after the title, then calls changeAction(newValue).
Item {
    id: root

    property string title: ""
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
            width: parent.width
            text: root.title
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
        Text {
            objectName: "enforcedText"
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

        indicator: Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: toggle.checked ? QLTheme.theme.colors.primary : QLTheme.theme.colors.surfaceVariant
            border.width: toggle.checked ? 0 : 2
            border.color: QLTheme.theme.colors.outline
            opacity: toggle.enabled ? 1 : 0.38
            Rectangle {
                x: toggle.checked ? parent.width - width - 4 : 6
                anchors.verticalCenter: parent.verticalCenter
                width: toggle.checked ? 24 : 16
                height: width
                radius: width / 2
                color: toggle.checked ? QLTheme.theme.colors.onPrimary : QLTheme.theme.colors.outline
            }
        }
    }
}
