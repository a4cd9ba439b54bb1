import QtQuick
import QtQuick.Layouts
import Quillorane.UiToolkit
import Quillorane.Startup
import Quillorane.SplashPage

// The first page: the loading screen with a progress indicator while it decides where the app goes.
AppLoadingWidget {
    id: root
    objectName: "splashPage"

    SplashPageState { id: decision }

    Item { Layout.preferredHeight: 20 }
    QLCircularProgressIndicator {
        objectName: "splashProgress"
        Layout.alignment: Qt.AlignHCenter
        strokeWidth: 4
    }
    Item { Layout.preferredHeight: 20 }

    // After the first frame.
    Component.onCompleted: Qt.callLater(decision.built)
}
