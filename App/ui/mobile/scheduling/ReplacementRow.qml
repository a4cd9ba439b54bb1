import QtQuick
import Quillorane.UiToolkit

// One row of the replacement list: the name and a check mark when it is the chosen one; a divider follows.
// Tab reaches it, Space and Return choose it.
QLTapArea {
    id: root

    property string title: ""
    property bool checked: false
    signal tapped()

    implicitHeight: 52
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: root.title
    Accessible.checked: root.checked

    Rectangle {
        anchors.fill: parent
        color: QLTheme.theme.colors.onSurface
        opacity: root.containsMouse ? 0.06 : 0
    }
    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: mark.left
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
        text: root.title
        font: QLTheme.theme.font("bodyLarge")
        color: QLTheme.theme.colors.onSurface
    }
    QLSvg {
        id: mark
        objectName: "checkMark"
        visible: root.checked
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        source: "qrc:/qt/qml/Quillorane/Scheduling/assets/svgs/check.svg"
        color: QLTheme.theme.colors.primary
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: QLTheme.theme.colors.divider
    }
    onClicked: root.tapped()
}
