import QtQuick
import QtQuick.Layouts

// The brand background of the start-up and splash screens, with the logo above the caller's column.
Item {
    id: root
    default property alias content: column.data

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#1437C1" }
            GradientStop { position: 1; color: "#3760F3" }
        }
    }
    Image {
        anchors.bottom: parent.bottom
        width: parent.width
        height: width * 120 / 400
        source: "assets/svgs/splash_logo_bg.svg"
        sourceSize.width: width
        fillMode: Image.Stretch
    }
    Item {
        anchors.centerIn: parent
        width: Math.min(parent.width, 600)
        height: inner.implicitHeight + 16
        ColumnLayout {
            id: inner
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 0
            Item { Layout.preferredHeight: 20 }
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 240
                Layout.preferredHeight: 60
                Layout.bottomMargin: 20
                source: "assets/svgs/logo-dark.svg"
                sourceSize.width: 240
            }
            Item { Layout.preferredHeight: 20 }
            ColumnLayout {
                id: column
                Layout.fillWidth: true
                spacing: 0
            }
        }
    }
}
