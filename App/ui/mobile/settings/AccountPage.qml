import QtQuick
import Quillorane.Localization
import Quillorane.Settings
import Quillorane.UiToolkit

// "/account": the member's name and organisation, the portal profile (not for device registrations)
// and sign-out, which the loading overlay covers while its request runs.
Rectangle {
    id: root
    objectName: "accountPage"
    color: QLTheme.theme.colors.scaffoldBackground
    // Right-to-left languages mirror the rows.

    property alias pageState: pageState

    AccountPageState { id: pageState }

    QLLoading {
        anchors.fill: parent
        loading: pageState.loading

        SettingsPageFrame {
            anchors.fill: parent
            title: Localization.l10n.accounts

            SettingsListRow {
                objectName: "accountMember"
                width: parent.width
                icon: "account.svg"
                title: pageState.fullName
                subtitle: pageState.organizationName
                subtitleObjectName: "organization-name-text"
                tappable: false
            }
            SettingsDivider { width: parent.width }
            SettingsListRow {
                objectName: "manageProfile"
                visible: pageState.showsProfile
                width: parent.width
                title: Localization.l10n.manageProfileTitle
                forwardArrow: true
                onTapped: pageState.openProfile()
            }
            SettingsDivider { visible: pageState.showsProfile; width: parent.width }
            // A plain gap: no divider of its own, so it never reads as an empty row.
            Item { objectName: "logoutGap"; width: 1; height: 40 }
            SettingsListRow {
                objectName: "logout-button"
                width: parent.width
                icon: "logout.svg"
                title: Localization.l10n.logout
                onTapped: pageState.signOut()
            }
            SettingsDivider { width: parent.width }
        }
    }
}
