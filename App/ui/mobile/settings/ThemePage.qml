import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// "/theme": system, light or dark. The choice shows at once, then the app's theme follows and the
// mode is stored.
SettingsPageFrame {
    id: root
    objectName: "themePage"
    title: Localization.l10n.theme

    property string chosen: QLTheme.mode

    Repeater {
        model: [
            { mode: "system", key: "systemDefault" },
            { mode: "light", key: "themeLight" },
            { mode: "dark", key: "themeDark" }
        ]
        SettingsRadioRow {
            required property var modelData
            objectName: "theme_" + modelData.mode
            width: root.width
            title: Localization.l10n[modelData.key]
            value: modelData.mode
            groupValue: root.chosen
            changeAction: function (mode) {
                root.chosen = mode
                QLTheme.setThemeMode(mode)
            }
        }
    }
}
