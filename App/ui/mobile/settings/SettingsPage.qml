import QtQuick
import Quillorane.Localization
import Quillorane.Settings
import Quillorane.UiToolkit

// The settings list of the home page's settings tab: its rows follow the session's account and
// organisation; each opens its page over the home page.
SettingsPageFrame {
    id: root
    objectName: "settingsPage"
    title: Localization.l10n.settings
    canGoBack: false

    property alias pageState: pageState

    SettingsPageState { id: pageState }

    function subtitle(key) {
        switch (key) {
        case "account": return pageState.accountName
        case "language": return pageState.languageName(Localization.localeName)
        case "theme": return Localization.l10n[pageState.themeTextKey(QLTheme.mode)]
        default: return ""
        }
    }

    Repeater {
        model: pageState.rows
        Column {
            id: entry
            required property var modelData
            required property int index
            width: root.width
            SettingsDivider { visible: entry.index > 0; width: parent.width }
            SettingsListRow {
                objectName: entry.modelData.objectName
                width: parent.width
                icon: entry.modelData.key === "theme" ? (QLTheme.dark ? "dark_mode.svg" : "light_mode.svg")
                                                      : entry.modelData.icon
                title: Localization.l10n[entry.modelData.titleKey]
                subtitle: root.subtitle(entry.modelData.key)
                onTapped: pageState.open(entry.modelData.key)
            }
        }
    }
}
