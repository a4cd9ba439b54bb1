import QtQuick
import Quillorane.UiToolkit

// An elevated button that shows a 20 × 20 spinner in the on-primary colour while `loading`; a press
// then does nothing.
QLButton {
    id: root

    property var pressAction: null
    property bool loading: false

    kind: "elevated"
    contentItem: Item {
        implicitWidth: root.loading ? 20 : label.implicitWidth
        implicitHeight: root.loading ? 20 : label.implicitHeight
        Text {
            id: label
            textFormat: Text.PlainText
            anchors.fill: parent
            visible: !root.loading
            text: root.text
            font: root.font
            color: root.foregroundColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        QlCircleProgressIndicator {
            anchors.centerIn: parent
            visible: root.loading
            width: 20
            height: 20
            color: root.theme.colors.onPrimary
        }
    }
    onClicked: {
        if (!loading && typeof pressAction === "function")
            pressAction()
    }
}
