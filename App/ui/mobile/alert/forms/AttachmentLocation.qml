import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The attached position: a chip with a pin and "Current Location", and the remove button at its top
// right. The chip itself does nothing when clicked.
Item {
    id: root

    signal removeRequested()

    implicitWidth: chip.width + 11
    implicitHeight: chip.height + 8

    Rectangle {
        id: chip
        objectName: "locationChip"
        y: 8
        width: chipRow.implicitWidth + 24
        height: 36
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: QLTheme.theme.colors.outline
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            QLSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                source: "qrc:/qt/qml/Quillorane/AlertForms/icons/location_pin.svg"
                color: QLTheme.theme.colors.primary
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: Localization.l10n.windowsLocationTag
                font: QLTheme.theme.font("labelLarge")
                color: QLTheme.theme.colors.onSurface
            }
        }
    }
    RemoveAttachmentButton {
        objectName: "removeLocation"
        x: chip.width - width / 2
        y: 0
        onClicked: root.removeRequested()
    }
}
