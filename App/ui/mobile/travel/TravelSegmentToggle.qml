import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The two-part toggle "Upcoming" | "Past"; exactly one is selected. Tab reaches each part, Space and
// Return choose it.
Rectangle {
    id: root

    property string selected: "Upcoming"
    signal chosen(string segment)

    implicitWidth: 320
    implicitHeight: 40
    radius: height / 2
    color: "transparent"
    border.width: 1
    border.color: QLTheme.theme.colors.outline

    Row {
        anchors.fill: parent
        Repeater {
            model: [{ value: "Upcoming", label: Localization.l10n.upcoming },
                    { value: "Past", label: Localization.l10n.past }]
            delegate: Rectangle {
                required property var modelData
                required property int index
                readonly property bool on: root.selected === modelData.value
                objectName: "segment" + modelData.value
                width: root.width / 2
                height: root.height
                radius: root.radius
                color: on ? QLTheme.theme.colors.primaryContainer : "transparent"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: (parent.on ? "\u2713 " : "") + parent.modelData.label
                    font: QLTheme.theme.font("labelLarge")
                    color: parent.on ? QLTheme.theme.colors.onPrimaryContainer : QLTheme.theme.textColor("labelLarge")
                }
                QLTapArea {
                    objectName: "segmentChoice" + parent.modelData.value
                    anchors.fill: parent
                    focusRadius: parent.radius
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: parent.modelData.label
                    Accessible.checked: parent.on
                    onClicked: root.chosen(parent.modelData.value)
                }
            }
        }
    }
}
