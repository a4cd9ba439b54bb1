import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.Router
import Quillorane.Scheduling
import Quillorane.UiToolkit

// "/replacementsOrganization": one card per organisation with its replacement so far; a card opens the
// contact search for that organisation.
Rectangle {
    id: root
    objectName: "replacementsOrganizationPage"

    property var organizations: []
    property alias pageState: pageState

    color: QLTheme.theme.colors.scaffoldBackground

    ReplacementsOrganizationState { id: pageState; organizations: root.organizations }

    QLAppBar {
        id: bar
        width: parent.width
        title: Localization.l10n.replacement
        canGoBack: true
        automaticallyImplyLeading: true
        onBackRequested: AppRouter.popPage()
    }

    Column {
        anchors.top: bar.bottom
        width: parent.width
        padding: 12
        spacing: 8
        Text {
            textFormat: Text.PlainText
            width: parent.width - 24
            wrapMode: Text.Wrap
            text: Localization.l10n.multipleOrganizationsDetected
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.onSurfaceVariant
        }
        Repeater {
            model: pageState.rows
            UnavailabilitySelectionCard {
                required property var modelData
                objectName: "organizationRow-" + modelData.id
                width: root.width - 24
                title: modelData.name
                value: modelData.replacement
                onTapped: pageState.open(modelData.id)
            }
        }
    }
}
