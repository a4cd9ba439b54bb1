import QtQuick
import Quillorane.Localization
import Quillorane.Settings
import Quillorane.UiToolkit

// "/notification": the high-priority and critical alert sounds kept on the server. A progress
// indicator until they are delivered, the failed-content placeholder when the first load fails, and
// the loading overlay while a choice is saved and the sounds are fetched again.
Rectangle {
    id: root
    objectName: "notificationSettingPage"
    color: QLTheme.theme.colors.scaffoldBackground
    // Right-to-left languages mirror the rows.

    property alias pageState: pageState
    // What the open dialog is for.
    property string dialogKind: ""

    NotificationSettingsState { id: pageState }

    function selectSound(kind) {
        root.dialogKind = kind
        soundPopup.open()
    }

    QLLoading {
        anchors.fill: parent
        loading: pageState.updating

        SettingsPageFrame {
            id: frame
            anchors.fill: parent
            title: Localization.l10n.notificationsTitle

            SettingsListRow {
                objectName: "priorityTone"
                visible: pageState.loaded
                width: frame.width
                title: Localization.l10n.priorityRingTone
                subtitle: Localization.l10n[pageState.labelKey(pageState.prioritySound)]
                onTapped: root.selectSound("priority")
            }
            SettingsDivider { visible: pageState.loaded; width: frame.width }
            SettingsListRow {
                objectName: "criticalTone"
                visible: pageState.loaded
                width: frame.width
                title: Localization.l10n.critialRingTone
                subtitle: Localization.l10n[pageState.labelKey(pageState.criticalSound)]
                onTapped: root.selectSound("critical")
            }
        }

        QlProgressIndicator {
            objectName: "soundsProgress"
            anchors.centerIn: parent
            visible: !pageState.loaded && !pageState.failed
        }
        ReleaseErrorWidget {
            objectName: "soundsError"
            anchors.centerIn: parent
            visible: pageState.failed
        }
    }

    // The sound choice, centred over the page.
    QLDialogPopup {
        id: soundPopup
        objectName: "soundPopup"
        contentItem: SoundChoiceDialog {
            choices: root.dialogKind !== "" ? pageState.choices(root.dialogKind) : []
            current: root.dialogKind === "priority" ? pageState.prioritySound : pageState.criticalSound
            chooseAction: function (value) { pageState.choose(root.dialogKind, value) }
            onCloseRequested: soundPopup.close()
        }
    }
}
