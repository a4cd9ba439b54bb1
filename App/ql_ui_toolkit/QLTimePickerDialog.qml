import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The toolkit's time picker: hour and minute stepped with buttons; `accepted(hour, minute)` on OK.
QLDialogPopup {
    id: root

    property int hour: 0
    property int minute: 0

    signal accepted(int hour, int minute)

    component Stepper: Column {
        property int value: 0
        signal stepped(int delta)
        QLButton { kind: "text"; text: "\u25B2"; onClicked: parent.stepped(1) }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: (parent.value < 10 ? "0" : "") + parent.value
            font: QLTheme.theme.font("headlineSmall")
            color: QLTheme.theme.textColor("headlineSmall")
        }
        QLButton { kind: "text"; text: "\u25BC"; onClicked: parent.stepped(-1) }
    }

    contentItem: QLAlertDialog {
        objectName: "timePicker"
        actions: [
            QLButton { kind: "text"; text: Localization.l10n.cancel; onClicked: root.close() },
            QLButton { kind: "text"; text: Localization.l10n.ok; onClicked: { root.accepted(root.hour, root.minute); root.close() } }
        ]
        Row {
            spacing: 12
            Stepper { value: root.hour; onStepped: delta => root.hour = (root.hour + delta + 24) % 24 }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: ":"
                font: QLTheme.theme.font("headlineSmall")
                color: QLTheme.theme.textColor("headlineSmall")
            }
            Stepper { value: root.minute; onStepped: delta => root.minute = (root.minute + delta + 60) % 60 }
        }
    }
}
