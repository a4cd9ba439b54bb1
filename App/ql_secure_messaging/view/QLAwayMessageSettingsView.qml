import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.SecureMessaging
import Quillorane.SecureMessaging.L10n

// The member's away settings ("awayMessage" under the chat list): the away switch and the away message
// (1 to 10 lines, at most 2,000 characters, editable only while away is on). Going back, by the app
// bar, the keyboard or any pop of the route, saves what changed (see QLAwayMessageSettingsState).
Rectangle {
    id: root
    objectName: "QLAwayMessageSettingsView"

    property string pageName: "QLAwayMessageSettingsView"
    readonly property alias pageState: settings

    color: QLTheme.theme.colors.scaffoldBackground
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    QLAwayMessageSettingsState {
        id: settings
    }

    Component.onCompleted: Qt.callLater(settings.opened)

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: settings.back()
    }

    QLAppBar {
        id: appBar
        objectName: "awayAppBar"
        width: parent.width
        title: ChatLocalization.l10n.chatSettingsAppBarTitle
        canGoBack: true
        onBackRequested: settings.back()
    }

    Flickable {
        id: scroller
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: rows.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: rows
            x: 16
            y: 16
            width: Math.min(scroller.width - 32, 720)
            spacing: 12

            // The away switch; a tap anywhere on the row works it.
            Item {
                id: awayRow
                objectName: "awayToggleRow"
                width: parent.width
                height: Math.max(56, toggleLabel.implicitHeight + 16)

                TapHandler {
                    onTapped: settings.awayEnabled = !settings.awayEnabled
                }

                Text {
                    id: toggleLabel
                    objectName: "awayToggleLabel"
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.right: awaySwitch.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: ChatLocalization.l10n.chatAwayToggleLabel
                    wrapMode: Text.Wrap
                    font: QLTheme.theme.font("bodyLarge")
                    color: QLTheme.theme.textColor("bodyLarge")
                }

                T.Switch {
                    id: awaySwitch
                    objectName: "awaySwitch"
                    QLFocusRing {}
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 52
                    implicitHeight: 32
                    checked: settings.awayEnabled
                    onToggled: {
                        const next = checked
                        checked = Qt.binding(function () { return settings.awayEnabled })
                        settings.awayEnabled = next
                    }

                    readonly property int states: checked ? QLState.Selected : 0
                    function themed(property, fallback) {
                        const c = QLTheme.theme.color("switch", property, states)
                        return c.valid ? c : fallback
                    }

                    indicator: Rectangle {
                        objectName: "awaySwitchTrack"
                        anchors.fill: parent
                        radius: height / 2
                        color: awaySwitch.themed("track", QLTheme.theme.colors.surfaceVariant)
                        border.width: 2
                        border.color: awaySwitch.themed("trackOutline", awaySwitch.checked ? "transparent"
                                                                                           : QLTheme.theme.colors.outline)
                        Rectangle {
                            x: awaySwitch.checked ? parent.width - width - 4 : 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: awaySwitch.checked || awaySwitch.pressed ? 24 : 16
                            height: width
                            radius: width / 2
                            color: awaySwitch.themed("thumb", QLTheme.theme.colors.outline)
                        }
                    }
                }
            }

            // The message, its label always at the top of the field; the counter below it.
            QLTextArea {
                id: messageField
                objectName: "awayMessageField"
                inputName: "awayMessageInput"
                width: parent.width
                label: ChatLocalization.l10n.chatAwayMessageLabel
                multiLine: true
                minimumLines: 1
                maximumLines: 10
                enabled: settings.awayEnabled
                opacity: enabled ? 1 : 0.6

                // The text last accepted: an edit past the limit is cut or refused against it.
                property string accepted: ""
                Component.onCompleted: {
                    accepted = settings.message
                    text = settings.message
                }
                onTextChanged: {
                    if (text === accepted)
                        return
                    const limited = settings.limitMessage(accepted, text)
                    accepted = limited
                    settings.setMessage(limited)
                    if (text !== limited) {
                        const cursor = Math.min(limited.length, Math.max(0, editor.cursorPosition - (text.length - limited.length)))
                        text = limited
                        editor.cursorPosition = cursor
                    }
                }
            }

            Text {
                objectName: "awayMessageCounter"
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: Text.AlignRight
                text: settings.messageLength + "/" + settings.maxLength
                font: QLTheme.theme.font("bodySmall")
                color: QLTheme.theme.colors.onSurfaceVariant
            }
        }
    }
}
