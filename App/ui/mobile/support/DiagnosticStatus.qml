import QtQuick
import Quillorane.UiToolkit

// One result row of the connection test: the label, then a progress indicator while the result is
// unknown, a check mark when it passed and an error outline when it failed.
Item {
    id: root

    property string label: ""
    // null while unknown, else true or false.
    property var result: null

    implicitWidth: 300
    implicitHeight: Math.max(32, text.implicitHeight)

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.right: mark.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        wrapMode: Text.Wrap
        font: QLTheme.theme.font("bodyLarge")
        color: QLTheme.theme.textColor("bodyLarge")
    }

    Item {
        id: mark
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24

        QLCircularProgressIndicator {
            objectName: "statusProgress"
            anchors.centerIn: parent
            width: 18
            height: 18
            minimumSize: 18
            strokeWidth: 2
            visible: root.result === null || root.result === undefined
        }
        QLSvg {
            objectName: "statusPassed"
            anchors.fill: parent
            visible: root.result === true
            source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/check.svg"
            color: QLTheme.theme.colors.primary
        }
        QLSvg {
            objectName: "statusFailed"
            anchors.fill: parent
            visible: root.result === false
            source: "qrc:/qt/qml/Quillorane/Support/assets/error_outline.svg"
            color: QLTheme.theme.colors.error
        }
    }
}
