import QtQuick
import QtQuick.Templates as T
import Quillorane.AlertComponents
import Quillorane.AlertForms
import Quillorane.UiToolkit

// An image of the member API, fetched with the member's credentials: a spinner while it loads, a
// broken-image mark when it fails. When tappable, a click shows it over the whole window.
Item {
    id: root

    property string imageId: ""
    property int fillMode: Image.PreserveAspectCrop
    property bool tappable: false
    // False on cards: an image smaller than the item stays at its own size, centred, never scaled up.
    property bool enlarges: true

    Image {
        id: image
        objectName: "memberImage"
        anchors.centerIn: parent
        // The image's own size, taken when it is ready and kept while it reloads: a change of mipmap reloads
        // the image, so sizes read from the image itself (which drop to zero meanwhile) made a binding loop.
        property real naturalWidth: 0
        property real naturalHeight: 0
        function takeNaturalSize() {
            if (status !== Image.Ready)
                return
            naturalWidth = sourceSize.width
            naturalHeight = sourceSize.height
        }
        onStatusChanged: takeNaturalSize()
        Component.onCompleted: takeNaturalSize()
        // On a card at most its own size.
        width: root.enlarges || naturalWidth <= 0 ? root.width : Math.min(root.width, naturalWidth)
        height: root.enlarges || naturalHeight <= 0 ? root.height : Math.min(root.height, naturalHeight)
        source: MemberImages.source(root.imageId)
        fillMode: root.fillMode
        // Scaled smoothly, and through mipmaps where it is shown at less than half its size: never blocky.
        // Only then, as mipmaps cost a renderer without a graphics device a long first frame.
        smooth: true
        mipmap: naturalWidth > 2 * width || naturalHeight > 2 * height
        asynchronous: true
        clip: true
    }

    QlProgressIndicator {
        anchors.centerIn: parent
        width: 24
        height: 24
        visible: image.status === Image.Loading
    }

    Text {
        objectName: "brokenImage"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: image.status === Image.Error || root.imageId.length === 0
        text: "\u2612"
        font.pixelSize: 24
        color: QLTheme.theme.colors.outline
    }

    QLTapArea {
        id: tap
        objectName: "imageTap"
        anchors.fill: parent
        enabled: root.tappable && image.status === Image.Ready
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            fullView.byKeyboard = tap.activeFocus
            fullView.open()
        }
    }

    // The image over the whole window: a modal layer that holds the keyboard while it is open, so no key
    // and no click reaches what lies under it. A click anywhere on it, Space, Return or Escape closes it,
    // and the keyboard goes back to the image. It steps aside while its page is hidden.
    T.Popup {
        id: fullView
        objectName: "imageView"
        // Opened from the keyboard: the layer shows that it has the focus.
        property bool byKeyboard: false
        parent: T.Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        modal: true
        dim: false
        focus: true
        padding: 0
        closePolicy: T.Popup.CloseOnEscape
        QLFocusReturn.enabled: true
        QLPageLayer.enabled: true
        // An alert opened by the opener replaces the page the image belongs to.
        readonly property AlertOpenings openings: AlertOpenings {
            onOpening: fullView.close()
        }
        background: null
        contentItem: Rectangle {
            id: layer
            objectName: "image-overlay"
            color: Qt.rgba(0, 0, 0, 200 / 255)
            focus: true
            Accessible.role: Accessible.Button
            Accessible.onPressAction: fullView.close()
            Keys.onPressed: function (event) {
                if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                event.accepted = true
                if (!event.isAutoRepeat)
                    fullView.close()
            }
            Image {
                id: full
                anchors.fill: parent
                anchors.margins: 24
                source: fullView.visible ? MemberImages.source(root.imageId) : ""
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
                asynchronous: true
            }
            QlProgressIndicator {
                anchors.centerIn: parent
                width: 50
                height: 50
                visible: full.status === Image.Loading
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: full.status === Image.Error
                text: "\u26a0"
                font.pixelSize: 32
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: fullView.close()
            }
            QLFocusRing {
                outset: -4
                visible: shown && fullView.byKeyboard
            }
        }
    }
}
