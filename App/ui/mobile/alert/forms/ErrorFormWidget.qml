import QtQuick
import Quillorane.Localization
import Quillorane.UiToolkit

// The form's errors: nothing while there are none, else the count line ("1 Error in Form",
// "2 Errors in Form") and each error under it, in the error colour.
Column {
    id: root

    property var errors: []
    readonly property color errorColor: QLTheme.theme.dark ? "#F2B8B5" : "#B3261E"

    visible: errors.length > 0
    spacing: 4

    Text {
        objectName: "errorCount"
        textFormat: Text.PlainText
        width: root.width
        text: root.errors.length > 0 ? Localization.l10n.numFormErrors(root.errors.length) : ""
        font: QLTheme.theme.font("titleSmall")
        color: root.errorColor
        wrapMode: Text.Wrap
    }
    Repeater {
        objectName: "errorList"
        model: root.errors
        Text {
            objectName: "formError"
            textFormat: Text.PlainText
            width: root.width
            text: modelData
            font: QLTheme.theme.font("bodyMedium")
            color: root.errorColor
            wrapMode: Text.Wrap
        }
    }
}
