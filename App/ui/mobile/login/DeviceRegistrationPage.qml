import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Login

// Device registration by link: "Loading..." while the link's sign-up runs; the state object then goes
// home, back, or to organisation-code entry.
Rectangle {
    id: page
    objectName: "deviceRegistrationPage"

    property url uri
    readonly property alias state: registration

    color: QLTheme.theme.colors.background

    DeviceRegistrationState {
        id: registration
        uri: page.uri
    }

    QLLoading {
        anchors.fill: parent
        loading: registration.loading
        Text {
            objectName: "loadingText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: Localization.l10n.loading
            font: QLTheme.theme.font("bodyLarge")
            color: QLTheme.theme.textColor("bodyLarge")
        }
    }
}
