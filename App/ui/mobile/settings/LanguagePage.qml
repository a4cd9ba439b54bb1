import QtQuick
import Quillorane.Localization
import Quillorane.Settings

// "/language": System Default, then the 32 locales by their own names with the name in the current
// language below. Rows are told apart by their shown names; a choice switches the app's language at once.
SettingsPageFrame {
    id: root
    objectName: "languagePage"
    title: Localization.l10n.language

    readonly property string selectedName: Localization.selectedLanguage === ""
                                           ? Localization.l10n.systemDefault
                                           : Localization.nativeLanguageName(Localization.selectedLanguage)

    SettingsRadioRow {
        objectName: "language_system"
        width: root.width
        title: Localization.l10n.systemDefault
        value: title
        groupValue: root.selectedName
        changeAction: function () { Localization.switchLocale("") }
    }
    Repeater {
        model: Localization.supportedLocales
        SettingsRadioRow {
            required property string modelData
            objectName: "language_" + modelData
            width: root.width
            title: Localization.nativeLanguageName(modelData)
            subtitle: Localization.translatedLanguageName(modelData)
            value: title
            groupValue: root.selectedName
            changeAction: function () { Localization.switchLocale(modelData) }
        }
    }
}
