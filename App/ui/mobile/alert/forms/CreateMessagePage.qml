import QtQuick
import Quillorane.AlertForms
import Quillorane.Localization
import Quillorane.Router
import Quillorane.UiToolkit

// The page of "/message": the app bar titled "Create Message" over the new-message form; a sent
// message closes it.
Rectangle {
    id: page
    objectName: "createMessagePage"
    color: QLTheme.theme.colors.background

    QLAppBar {
        id: bar
        width: parent.width
        title: Localization.l10n.createMessageTitle
        canGoBack: AppRouter.depth > 1
        onBackRequested: AppRouter.popPage()
    }
    CreateMessageForm {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        onSent: AppRouter.popPage()
    }
}
