import QtQuick
import QtQuick.Window
import Quillorane.UiToolkit

// A dialog that becomes a full page in a narrow window. From 600 wide: an alert dialog with the title,
// the content in a box of dialogWidth × dialogHeight and a cancel button; under 600: a page with an app
// bar (title and back button) and the content as its body. The content (contentComponent) finds this
// dialog in its `dialog` property, with the `selectedValue` it may set. Show it with
// QLDialogs.showCustomSizeDialog; cancel and back emit closeRequested.
Item {
    id: root

    property string title: ""
    property Component contentComponent
    property string cancelLabel: ""
    property real dialogWidth: 600
    property real dialogHeight: 600
    property real availableWidth: Window.width
    property real availableHeight: Window.height
    property var selectedValue: undefined

    readonly property bool wide: !(availableWidth < Breakpoints.medium)

    signal closeRequested()

    // Escape, as cancel and back.
    function cancel() { root.closeRequested() }

    implicitWidth: wide ? alert.implicitWidth : availableWidth
    implicitHeight: wide ? alert.implicitHeight : availableHeight
    width: implicitWidth
    height: implicitHeight

    QLAlertDialog {
        id: alert
        objectName: "responsiveDialogAlert"
        visible: root.wide
        title: root.title
        actions: [
            QLButton {
                objectName: "cancelButton"
                kind: "text"
                text: root.cancelLabel
                onClicked: root.closeRequested()
            }
        ]
        Item {
            id: box
            objectName: "responsiveDialogBox"
            width: Math.min(root.dialogWidth, 600)
            height: Math.min(root.dialogHeight, 600)
        }
    }

    Rectangle {
        id: page
        objectName: "responsiveDialogPage"
        anchors.fill: parent
        visible: !root.wide
        color: QLTheme.theme.colors.scaffoldBackground

        QLAppBar {
            id: appBar
            objectName: "responsiveDialogAppBar"
            width: parent.width
            title: root.title
            canGoBack: true
            hideWindowActions: true
            onBackRequested: root.closeRequested()
        }
        Item {
            id: body
            anchors.top: appBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
        }
    }

    Loader {
        id: contentLoader
        parent: root.wide ? box : body
        anchors.fill: parent
        sourceComponent: root.contentComponent
        onLoaded: if (item && item.hasOwnProperty("dialog")) item.dialog = root
    }
}
