import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Support

// The advanced support settings at the end of the support page: fast inbox polling and three
// demonstrations of how an alert reaches the member (the inbox's first alert).
Column {
    id: root
    objectName: "advancedSettings"

    readonly property alias settings: settings


    AdvancedSettingsState { id: settings }

    GroupLabel {
        width: root.width
        text: Localization.l10n.advancedSupportTitle
    }
    ListDivider {
        width: root.width
        visible: settings.enabled
    }
    QLSwitchListRow {
        objectName: "fastPollingRow"
        width: root.width
        visible: settings.enabled
        title: Localization.l10n.fastPolling
        subtitle: Localization.l10n.fastPollingSubtitle
        value: settings.fastPolling
        changeAction: function (value) { settings.setFastPolling(value) }
    }
    ListDivider {
        width: root.width
        visible: settings.demoState !== "none"
    }
    Item {
        objectName: "demoProgressRow"
        width: root.width
        height: 56
        visible: settings.demoState === "loading"
        QLCircularProgressIndicator {
            anchors.centerIn: parent
            width: 24
            height: 24
            minimumSize: 24
            strokeWidth: 3
        }
    }
    Repeater {
        model: settings.demoState === "ready" ? [
            { name: "demoNotificationRow", title: Localization.l10n.demoNotification, run: settings.demoNotification },
            { name: "demoPriorityRow", title: Localization.l10n.demoPriority, run: settings.demoPriority },
            { name: "demoIttlRow", title: Localization.l10n.demoIttl, run: settings.demoIttl }
        ] : []
        delegate: Column {
            width: root.width
            SupportListRow {
                objectName: modelData.name
                width: root.width
                title: modelData.title
                onTapped: modelData.run()
            }
            ListDivider {
                width: root.width
                visible: index < 2
            }
        }
    }
}
