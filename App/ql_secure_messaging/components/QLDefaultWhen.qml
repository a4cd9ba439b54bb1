import QtQuick
import Quillorane.UiToolkit
import Quillorane.SecureMessaging

// An asynchronous value on a chat screen: while `loading` a centred 44 × 44 spinner; with an
// `errorKind` (see QLGenericErrorWidget) the error content with `retry`; else the content (this item's
// children, shown only then).
Item {
    id: root

    property bool loading: false
    property string errorKind: ""
    property var retry: null
    readonly property bool showsContent: !loading && errorKind.length === 0
    default property alias content: contentBox.data

    QlCircleProgressIndicator {
        objectName: "defaultWhenProgress"
        anchors.centerIn: parent
        width: 44
        height: 44
        visible: root.loading
    }

    QLGenericErrorWidget {
        objectName: "defaultWhenError"
        anchors.fill: parent
        visible: !root.loading && root.errorKind.length > 0
        errorKind: root.errorKind.length > 0 ? root.errorKind : "tryAgain"
        retry: root.retry
    }

    Item {
        id: contentBox
        objectName: "defaultWhenContent"
        anchors.fill: parent
        visible: root.showsContent
    }
}
