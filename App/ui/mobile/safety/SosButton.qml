import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The round SOS button: a red-orange gradient disc of the given diameter with the white bold "SOS"
// label. Pressing it emits `activated`; a button that is not `interactive` takes presses without acting.
Item {
    id: root
    objectName: "sosButton"

    property real size: 60
    property string labelStyle: "titleMedium"
    property bool interactive: true

    signal activated()

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            GradientStop { position: 0; color: "#FF6A3D" }
            GradientStop { position: 1; color: "#E0211B" }
        }
        border.width: 2
        border.color: "#FFB199"
    }

    Text {
        anchors.centerIn: parent
        text: Localization.l10n.sos
        color: "white"
        font.family: QLTheme.theme.font(root.labelStyle).family
        font.pixelSize: Math.max(8, QLTheme.theme.font(root.labelStyle).pixelSize)
        font.bold: true
    }

    MouseArea {
        objectName: "sosButtonArea"
        anchors.fill: parent
        onClicked: if (root.interactive) root.activated()
    }
}
