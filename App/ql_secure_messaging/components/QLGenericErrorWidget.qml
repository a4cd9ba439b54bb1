import QtQuick
import Quillorane.SecureMessaging

// The error content of the chat screens: `errorKind` "noConnectivity" (a connection problem, as the
// C++ `genericErrorKindName` tells) shows QLNoConnectivityErrorWidget, anything else
// QLTryAgainErrorWidget; both run `retry` (a function; it may return a promise).
Item {
    id: root

    property string errorKind: "tryAgain"
    property var retry: null
    readonly property bool noConnectivity: errorKind === "noConnectivity"

    implicitWidth: noConnectivity ? noConnectivityView.implicitWidth : tryAgainView.implicitWidth
    implicitHeight: noConnectivity ? noConnectivityView.implicitHeight : tryAgainView.implicitHeight

    QLNoConnectivityErrorWidget {
        id: noConnectivityView
        objectName: "noConnectivityErrorWidget"
        anchors.fill: parent
        visible: root.noConnectivity
        retry: root.retry
    }
    QLTryAgainErrorWidget {
        id: tryAgainView
        objectName: "tryAgainErrorWidget"
        anchors.fill: parent
        visible: !root.noConnectivity
        retry: root.retry
    }
}
