import QtQuick
import Quillorane.UiToolkit

// The time of a chat's last message, relative to now.
Text {
    objectName: "QLLastMessageTimestamp"
    textFormat: Text.PlainText
    font: QLTheme.theme.font("labelSmall")
    color: QLTheme.theme.textColor("labelSmall")
}
