import QtQuick
import Quillorane.UiToolkit

// A tappable list row: title, optional subtitle and an optional item at its end. Tab reaches it;
// Space, Return and Enter tap it.
QLTapArea {
    id: root

    property string title: ""
    property string subtitle: ""
    property Component trailing: null

    signal tapped()

    implicitWidth: 360
    implicitHeight: Math.max(56, texts.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        color: QLTheme.theme.colors.onSurface
        opacity: root.pressed ? 0.08 : root.containsMouse ? 0.04 : 0
    }

    hoverEnabled: true
    Accessible.name: root.title
    onClicked: root.tapped()

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: trailingLoader.left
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
            textFormat: Text.PlainText
            width: parent.width
            visible: root.subtitle.length > 0
            text: root.subtitle
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
    }

    Loader {
        id: trailingLoader
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: item ? item.width : 0
        sourceComponent: root.trailing
    }
}
